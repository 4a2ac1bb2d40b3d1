#pragma once

// The stages one at a time on a State, as a command runs them, for tests of
// one stage: the switches given as on a command line and read by the
// session's rules, then the loader or the language.

#include <optional>
#include <string>

#include "base/Errors.h"
#include "languages/Language.h"
#include "loaders/Loaders.h"
#include "session/Request.h"
#include "session/Session.h"
#include "session/SwitchTable.h"
#include "stages/Stages.h"
#include "state/State.h"
#include "session/Catalog.h"

// Switches as a command line gives them ("-input:srec", "-literal").
using Args = std::vector<std::string>;

// The switches' values into the state, as the command line keeps them for
// a command to read; earlier ones are gone.
inline void SetSwitches(State& state, const Args& switches) {
  state.Switches = SwitchTexts();
  ApplySwitches(ParseSwitches(Catalog::Standard(), switches), state);
}

// A load into the state, as a command takes it: its image on success; its
// failure in the window's lines, the fields named; its notes.
inline bool Take(State& state, Loaded loaded, const Source& source) {
  state.OutputLines = std::make_shared<TextLines>();
  state.Notes = std::move(loaded.notes);
  if (loaded.failure) {
    NullLog log;
    LogFrontEnd frontEnd(Catalog::Standard(), log);
    ReportLoadFailure(Catalog::Standard(), source, *loaded.failure, state, frontEnd);
    return false;
  }
  state.Notes.NameFields(Catalog::Standard().Namer());
  state.ByteImage = std::move(loaded.bytes);
  state.Facts = std::move(loaded.facts);
  return true;
}

// A load as the front ends give it, the fields named: the window's lines
// (none for an image), and what a console says beside them.
struct Shown {
  bool ok = false;
  std::vector<std::string> lines;
  std::vector<std::string> said;
};
inline Shown ShownOf(const Loaded& loaded, const Source& source = kRecordSource) {
  State state;
  state.OutputLines = std::make_shared<TextLines>();
  state.Notes = loaded.notes;
  std::optional<Failure> failure = loaded.failure;
  if (failure) {
    NullLog log;
    LogFrontEnd frontEnd(Catalog::Standard(), log);
    ReportLoadFailure(Catalog::Standard(), source, *failure, state, frontEnd);
  } else {
    state.Notes.NameFields(Catalog::Standard().Namer());
  }
  return {!failure, state.OutputLines->ToVector(), state.Notes.Account(failure ? &*failure : nullptr)};
}

inline bool LoadMhxFile(State& state, const std::string& fileName) {
  ImageOptions options = ParseRecordOptions(Catalog::Standard(), state.Switches);
  options.dataRanges = true;
  return Take(state, LoadMhxFile(fileName, options), kRecordSource);
}

inline bool LoadBinFile(State& state, const std::string& fileName) {
  return Take(state, LoadBinFile(fileName), kBinarySource);
}

// A stage's message as a command gives it: the fields it names named.
inline std::string Named(ConversionError e) {
  e.NameFields(Catalog::Standard().Namer());
  return e.Message();
}

// The language's text of the state's image, appended to OutputLines.
inline void MakeArray(State& state, const Language& language, int spaces, int perLine) {
  RenderRequest request;
  request.indent = CountOf(spaces);
  request.perLine = CountOf(perLine);
  request.name = state.ArrayName;
  request.options = ParseDeclarationOptions(Catalog::Standard(), state.Switches);
  try {
    Render({&language, nullptr}, state.ByteImage, state.Facts, request, *state.OutputLines);
  } catch (ConversionError& e) {
    e.NameFields(Catalog::Standard().Namer());
    throw;
  }
}
inline void MakeCArray(State& state, int spaces, int perLine) { MakeArray(state, kCLanguage, spaces, perLine); }
inline void MakePasArray(State& state, int spaces, int perLine) { MakeArray(state, kPascalLanguage, spaces, perLine); }

// A command whose log nobody reads.
inline bool do_Bin2c(State& state) {
  NullLog log;
  return do_Bin2c(state, log);
}

// The image writer's stages on the state's image: preview, then store.
inline void WriteBinFile(State& state, int spaces, int perLine, const std::string& output, bool overwrite) {
  RenderRequest request;
  request.indent = CountOf(spaces);
  request.perLine = CountOf(perLine);
  request.outputFile = output;
  const Target target{nullptr, &kBinaryWriter};
  Render(target, state.ByteImage, state.Facts, request, *state.OutputLines);
  Deliver(target, *state.OutputLines, state.ByteImage, state.Facts, request, {output, overwrite}, nullptr);
}

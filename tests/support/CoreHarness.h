#pragma once

// The stages one at a time on a State, as a command runs them, for tests of
// one stage: the switch texts resolved by the session's rules, then the
// loader or the language.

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

// The record switches as a command line gives them.
struct RecordSettings {
  std::optional<std::string> input;
  bool verify = false;
  std::optional<std::string> fill;
  std::optional<std::string> range;
};

// The declaration switches likewise.
struct DeclarationSettings {
  bool literal = false;
  bool isStatic = false;
  std::optional<std::string> align;
  std::optional<std::string> section;
  std::optional<std::string> type;
  bool length = false;
  bool address = false;
  std::optional<std::string> asmTarget;
};

inline void SetRecords(State& state, const RecordSettings& r) {
  state.Switches = SwitchTexts();
  if (r.input) state.Switches.Set(kInputSwitch.text, *r.input);
  if (r.verify) state.Switches.Set(kVerifySwitch.text, "");
  if (r.fill) state.Switches.Set(kFillSwitch.text, *r.fill);
  if (r.range) state.Switches.Set(kRangeSwitch.text, *r.range);
}

inline void SetDeclarations(State& state, const DeclarationSettings& d) {
  state.Switches = SwitchTexts();
  if (d.literal) state.Switches.Set(kLiteralSwitch.text, "");
  if (d.isStatic) state.Switches.Set(kStaticSwitch.text, "");
  if (d.align) state.Switches.Set(kAlignSwitch.text, *d.align);
  if (d.section) state.Switches.Set(kSectionSwitch.text, *d.section);
  if (d.type) state.Switches.Set(kTypeSwitch.text, *d.type);
  if (d.length) state.Switches.Set(kLengthSwitch.text, "");
  if (d.address) state.Switches.Set(kAddressSwitch.text, "");
  if (d.asmTarget) state.Switches.Set(kAsmSwitch.text, *d.asmTarget);
}

// A load into the state, as a command takes it: its image on success; its
// failure in the window's lines, the fields named; its notes.
inline bool Take(State& state, Loaded loaded, const Source& source) {
  const Catalog& catalog = Catalog::Standard();
  state.OutputLines = std::make_shared<TextLines>();
  state.Notes = std::move(loaded.notes);
  state.Notes.NameFields(catalog.Namer());
  if (loaded.failure) {
    Failure& failure = *loaded.failure;
    failure.reason = catalog.Named(failure.reason);
    failure.loadLine = source.failureLine;
    state.Notes.MakeLogLines(&failure);
    NullLog log;
    LogFrontEnd(catalog, log).Report(state, failure);
    return false;
  }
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
  const Catalog& catalog = Catalog::Standard();
  state.Notes.NameFields(catalog.Namer());
  std::optional<Failure> failure = loaded.failure;
  if (failure) {
    failure->reason = catalog.Named(failure->reason);
    failure->loadLine = source.failureLine;
    NullLog log;
    LogFrontEnd(catalog, log).Report(state, *failure);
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

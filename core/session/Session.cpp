#include "session/Session.h"

#include <algorithm>

#include "base/Errors.h"
#include "base/IntParse.h"
#include "base/Text.h"
#include "session/Catalog.h"
#include "session/Help.h"
#include "session/Request.h"
#include "session/SwitchTable.h"
#include "records/formats/FormatRows.h"
#include "stages/Stages.h"

namespace {

// Words the image does not fill: the last one filled (arrays, and the
// memory files without addresses), or each run widened to whole words at
// whole-word addresses (a memory file with them); said, with the count.
void FitWords(const Target& target, const WordShape& words, Bytes& bytes, ImageFacts& facts, Diagnostics& notes) {
  if (!words.Wide()) return;
  ImageWriter::Words fit = target.language ? ImageWriter::Words::LastWord : target.writer->words;
  // A window is one run: it may end off a word, as the other files' images.
  if (fit == ImageWriter::Words::Runs && facts.whole && facts.address % words.bytes == 0) fit = ImageWriter::Words::LastWord;
  auto said = [&](const Said& what, std::uint64_t n) {
    if (n)
      notes.lines.push_back({what + std::to_string(n) + (n == 1 ? " byte of " : " bytes of ") + HexText(facts.fill, 2),
                             Note::Log::Always});
  };
  if (fit == ImageWriter::Words::LastWord) {
    said(Field::Word + std::to_string(words.Bits()) + ": the last word filled with ", FillLastWord(bytes, facts, words.bytes));
  } else if (fit == ImageWriter::Words::Runs) {
    const std::string what = std::string(kWriteSwitch.text) + std::string(target.writer->name);
    said(what + ": runs widened to whole " + std::to_string(words.Bits()) + "-bit words with ",
         WidenRuns(bytes, facts, words.bytes, what));
  }
}

// The family's own rules on the image a UF2 file is made of: whole sectors
// where the boot ROM erases them, and no image below the bootloader's end.
void ApplyFamily(const uf2::FamilyRequest& family, bool writes, Bytes& bytes, ImageFacts& facts, Diagnostics& notes) {
  facts.family = family.id;
  const uf2::Family* known = family.Known();
  if (!known) return;
  const Said what = Field::Family + std::string(known->name);
  if (known->sector) {
    const std::uint64_t n = WidenRuns(bytes, facts, known->sector, what);
    // Widened as a -pad: widens: the fill is no input's.
    facts.pad = std::max(facts.pad, known->sector);
    if (n)
      notes.lines.push_back({what + ": runs widened to whole " + std::to_string(known->sector) + "-byte sectors with " +
                                 std::to_string(n) + (n == 1 ? " byte of " : " bytes of ") + HexText(facts.fill, 2),
                             Note::Log::Always});
  }
  const std::vector<AddressRange> runs = DataRuns(facts, ImageSpan(facts, bytes.size()));
  // (-info writes nothing over a bootloader.)
  if (writes && known->application && !family.anywhere && !runs.empty() && runs.front().first < known->application)
    throw ConversionError("the image starts at " + HexText(runs.front().first, 8) + ", below " +
                          HexText(known->application, 8) + " where " + std::string(known->name) +
                          "'s application starts behind " + std::string(known->behind) + "; " + what +
                          ",anywhere writes it where it is");
}

}  // namespace

namespace {

// The command's stages on its request.
bool Run(const Catalog& catalog, State& state, const CommandRow& command, const Request& request, FrontEnd& frontEnd) {
  if (request.beforeLoad) std::rethrow_exception(request.beforeLoad);
  Target target = request.target;
  // The load: a failed one is no result, and the output file keeps what it
  // had.
  Loaded loaded = command.source->load(request.load);
  state.Notes = std::move(loaded.notes);
  if (loaded.failure) {
    ReportLoadFailure(catalog, *command.source, *loaded.failure, state, frontEnd);
    frontEnd.Show(state);
    return false;
  }
  const ImageStepRequest& steps = request.steps;
  if (steps.pad) {
    WidenRuns(loaded.bytes, loaded.facts, steps.pad, Field::Pad + std::to_string(steps.pad));
    loaded.facts.pad = steps.pad;
  }
  if (request.family && (target.writer == &kUf2Writer || target.writer == &kMemoryMapWriter))
    ApplyFamily(*request.family, target.writer == &kUf2Writer, loaded.bytes, loaded.facts, state.Notes);
  for (const PutRequest& put : steps.puts) ApplyPut(loaded.bytes, loaded.facts, put, request.load.laterWins);
  if (request.checksum) {
    ApplyChecksum(loaded.bytes, loaded.facts, *request.checksum);
    // A value not written into the image is reported; the memory map
    // shows it among its lines.
    const ImageFacts::Checksum& sum = *loaded.facts.checksum;
    if (!sum.at && command.Stores())
      state.Notes.lines.push_back(sum.name + " " + HexText(sum.value, static_cast<int>(2 * sum.bytes)));
  }
  if (steps.swap) SwapGroups(loaded.bytes, loaded.facts, steps.swap);
  FitWords(target, request.words, loaded.bytes, loaded.facts, state.Notes);
  state.ByteImage = std::move(loaded.bytes);
  state.Facts = std::move(loaded.facts);
  state.Notes.NameFields(catalog.Namer());
  if (request.numbers) std::rethrow_exception(request.numbers);
  RenderRequest render;
  render.perLine = request.perLine;
  render.indent = request.indent;
  render.name = state.ArrayName;
  render.words = request.words;
  if (target.language) {
    if (request.declarationsFailure) std::rethrow_exception(request.declarationsFailure);
    render.options = request.declarations;
    if (request.objectFile) target = {nullptr, &kObjectWriter};
  }
  render.outputFile = state.Settings.OutputFile;
  // An image is a file: without a name there is nowhere to put it.
  if (!target.language && target.writer->stores && render.outputFile.empty()) {
    state.Notes.MakeLogLines(nullptr);
    frontEnd.Report(state, {.kind = Failure::Kind::Output, .reason = "Please define Output-File!"});
    frontEnd.Show(state);
    return false;
  }
  try {
    Render(target, state.ByteImage, state.Facts, render, *state.OutputLines);
  } catch (OutOfMemoryError& e) {
    // A text too large is the input's.
    if (e.Place().empty()) e.SetPlace(state.Settings.InputFile);
    throw;
  }
  state.Notes.MakeLogLines(nullptr);
  frontEnd.Show(state);
  Deliver(target, *state.OutputLines, state.ByteImage, state.Facts, render,
          {state.Settings.OutputFile, state.OverwriteFlag},
          [&state, &frontEnd](const TextLines&) { frontEnd.StandardOutput(state); });
  return true;
}

}  // namespace

void ReportLoadFailure(const Catalog& catalog, const Source& source, Failure& failure, State& state, FrontEnd& frontEnd) {
  failure.reason = catalog.Named(failure.reason);
  failure.loadLine = source.failureLine;
  state.Notes.NameFields(catalog.Namer());
  // A window says why a load failed, as a console does, below the
  // loader's own lines.
  state.Notes.MakeLogLines(&failure);
  frontEnd.Report(state, failure);
}

bool RunCommand(const Catalog& catalog, State& state, const CommandRow& command, FrontEnd& frontEnd) {
  state.OutputLines = std::make_shared<TextLines>();
  state.Notes.Clear();
  // Every value is read first; one that does not parse stops the command
  // where it is reached.
  const Request request = ParseRequest(catalog, command, state);
  if (request.notApplying) {
    frontEnd.NotApplying(*request.notApplying);
    return false;
  }
  try {
    return Run(catalog, state, command, request, frontEnd);
  } catch (ConversionError& e) {
    // The layers below say which field a message is about; the switch that
    // fills it is named here, in the notes said before it too.
    e.NameFields(catalog.Namer());
    state.Notes.NameFields(catalog.Namer());
    throw;
  }
}

namespace {

int Session(const Catalog& catalog, const std::vector<std::string>& args, State& state, FrontEnd& frontEnd) {
  const SwitchResult switches = ParseSwitches(catalog, args);
  if (switches.NoArguments) return frontEnd.NoArguments();
  frontEnd.ReadFields(state);
  ApplySwitches(switches, state);
  frontEnd.ShowFields(state);
  if (switches.Help || switches.LongHelp) {
    const int status = frontEnd.Help(switches.LongHelp, switches.WrongParameters);
    if (switches.ColonForm) frontEnd.Hint("switches take their value after a colon: " + *switches.ColonForm);
    return status;
  }
  if (switches.Version) return frontEnd.Version();
  if (switches.List) return frontEnd.List(CatalogLines(catalog));
  if (!switches.SelectedCommand) {
    const int status = frontEnd.NoCommand();
    if (switches.Close) frontEnd.Close();
    return status;
  }
  frontEnd.Starting();
  // A switch the command would not read is a mistake in the call: it would
  // do nothing.
  if (auto notApplying = SwitchesNotApplying(catalog, switches, *switches.SelectedCommand))
    throw ConversionError(*notApplying);
  const bool done = frontEnd.Command(catalog, state, *switches.SelectedCommand);
  const int status = frontEnd.Finished(state, done);
  if (switches.Close) frontEnd.Close();
  return status;
}

}  // namespace

int RunSession(const Catalog& catalog, const std::vector<std::string>& args, State& state, FrontEnd& frontEnd) {
  try {
    return Session(catalog, args, state, frontEnd);
  } catch (ConversionError& e) {
    // (RunCommand names the fields of its own; this is for any other.)
    e.NameFields(catalog.Namer());
    frontEnd.Report(state, FailureOf(e));
    return 1;
  } catch (const std::exception& e) {
    frontEnd.Report(state, FailureOf(e));
    return 1;
  }
}

bool FrontEnd::Command(const Catalog& catalog, State& state, const CommandRow& command) {
  return RunCommand(catalog, state, command, *this);
}

int LogFrontEnd::Help(bool added, const std::vector<std::string>& wrongParameters) {
  do_help(log_, catalog_, added);
  for (const std::string& arg : wrongParameters) log_.Append(WrongParameterLine(arg));
  return 0;
}

void FrontEnd::NotApplying(const std::string& line) { throw ConversionError(line); }

void LogFrontEnd::NotApplying(const std::string& line) {
  log_.Clear();
  log_.Append(WithFullStop(line));
}

int LogFrontEnd::List(const std::vector<std::string>& lines) {
  log_.Clear();
  for (const std::string& line : lines) log_.Append(line);
  return 0;
}

void LogFrontEnd::Report(State& state, const Failure& failure) {
  if (failure.kind == Failure::Kind::Output) {
    state.OutputLines->Add(failure.reason.Plain());
  } else if (failure.kind == Failure::Kind::Load) {
    state.OutputLines->Add(failure.loadLine);
    if (failure.amongLines)
      state.OutputLines->Add(failure.line ? "Line " + std::to_string(failure.line) + ": " + failure.reason.Plain()
                                          : failure.reason.Plain());
  } else {
    // A log area has no error box: the report's text is its last line.
    log_.Append(WithFullStop(failure.reason.Plain()));
  }
}

void LogFrontEnd::Show(const State& state) {
  log_.Clear();
  log_.AppendAll(state.OutputLines);
  for (const std::string& line : state.Notes.logLines) log_.Append(line);
}

namespace {

bool Run(State& state, LogArea& log, std::string_view command) {
  const Catalog& catalog = Catalog::Standard();
  LogFrontEnd frontEnd(catalog, log);
  return RunCommand(catalog, state, *catalog.FindCommand(command), frontEnd);
}

}  // namespace

bool do_Bin2Pas(State& state, LogArea& log) { return Run(state, log, "-bin2pas"); }
bool do_Bin2c(State& state, LogArea& log) { return Run(state, log, "-bin2c"); }
bool do_Mhx2Pas(State& state, LogArea& log) { return Run(state, log, "-mhx2pas"); }
bool do_Mhx2c(State& state, LogArea& log) { return Run(state, log, "-mhx2c"); }
bool do_Mhx2bin(State& state, LogArea& log) { return Run(state, log, "-mhx2bin"); }

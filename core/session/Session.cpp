#include "session/Session.h"

#include <algorithm>

#include "base/Errors.h"
#include "base/IntParse.h"
#include "base/SwitchNames.h"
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
  auto said = [&](const std::string& what, std::uint64_t n) {
    if (n)
      notes.lines.push_back({what + std::to_string(n) + (n == 1 ? " byte of " : " bytes of ") + HexText(facts.fill, 2),
                             Note::Log::Always});
  };
  if (fit == ImageWriter::Words::LastWord) {
    said(std::string(switches::kWord) + std::to_string(words.Bits()) + ": the last word filled with ",
         FillLastWord(bytes, facts, words.bytes));
  } else if (fit == ImageWriter::Words::Runs) {
    const std::string what = std::string(switches::kWrite) + std::string(target.writer->name);
    said(what + ": runs widened to whole " + std::to_string(words.Bits()) + "-bit words with ",
         WidenRuns(bytes, facts, words.bytes, what));
  }
}

// -family:, -keep: and -drop: say how a UF2 or ELF input is read or a UF2
// file written: where the command has none, they would do nothing.
void CheckFileKindSwitches(const LoadRequest& load, const Target& target, const std::optional<uf2::FamilyRequest>& family,
                           const SwitchTexts& switches) {
  auto reads = [&load](const FormatRow& row) {
    for (const NamedInput& input : load.inputs)
      if (input.format == &row) return true;
    return false;
  };
  const bool uf2Out = target.writer == &kUf2Writer;
  if (uf2Out && !family)
    throw ConversionError(std::string(switches::kWrite) + "uf2 needs " + std::string(switches::kFamily) + "NAME or " +
                          std::string(switches::kFamily) + "0xID: " + uf2::FamilyNames());
  if (family && !uf2Out && target.writer != &kMemoryMapWriter && !reads(kUf2Format))
    throw ConversionError(std::string(switches::kFamily) + " applies to " + std::string(switches::kWrite) +
                          "uf2, to -info and to UF2 inputs");
  for (const std::string_view text : {switches::kKeep, switches::kDrop})
    if (switches.Get(text) && !reads(kElfFormat)) throw ConversionError(std::string(text) + " applies to ELF inputs only");
}

// The family's own rules on the image a UF2 file is made of: whole sectors
// where the boot ROM erases them, and no image below the bootloader's end.
void ApplyFamily(const uf2::FamilyRequest& family, bool writes, Bytes& bytes, ImageFacts& facts, Diagnostics& notes) {
  facts.family = family.id;
  const uf2::Family* known = family.Known();
  if (!known) return;
  const std::string what = std::string(switches::kFamily) + std::string(known->name);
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

bool RunCommand(const Catalog& catalog, State& state, const CommandRow& command, FrontEnd& frontEnd) {
  state.OutputLines = std::make_shared<TextLines>();
  state.Notes.Clear();
  // The request's values are checked before any input is read.
  Target target = command.target;
  LoadRequest load;
  std::optional<ChecksumRequest> checksum;
  ImageStepRequest steps;
  std::optional<uf2::FamilyRequest> family;
  if (command.source->readsRecords) {
    const ImageOptions records = ParseRecordOptions(catalog, state.Switches);
    load = ParseLoadRequest(catalog, state.Settings.InputFile, state.Switches, records);
    if (command.WritesImage()) target.writer = ParseWriter(catalog, state.Switches, target.writer);
    checksum = ParseChecksum(catalog, state.Switches);
    steps = ParseImageSteps(state.Switches);
    family = ParseFamily(state.Switches);
    CheckFileKindSwitches(load, target, family, state.Switches);
    // A checksum written in, and the image steps, must know which bytes the
    // inputs set.
    load.records.dataRanges = (target.writer && target.writer->readsRanges) || (checksum && checksum->at) || steps.Any();
    if (checksum) checksum->laterWins = load.laterWins;
  } else {
    load.inputs.push_back({state.Settings.InputFile, nullptr, 0});
  }
  const WordShape words = ParseWords(state.Switches);
  // Gaps too large to hold are left out where nothing after the load
  // needs the image whole: a writer of the data runs alone, no step that
  // changes the image but a checksum, no sectors a family widens to.
  const uf2::Family* known = family ? family->Known() : nullptr;
  load.records.sparse = command.source->readsRecords && target.writer && target.writer->sparse && !load.records.window &&
                        !steps.Any() && !words.Wide() && !(known && known->sector);
  if (checksum && checksum->at) load.records.reach = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(0xFFFFFFFF, std::uint64_t{*checksum->at} + checksum->row->bytes - 1));
  if (words.Wide() && target.writer && target.writer->words == ImageWriter::Words::None)
    throw ConversionError(std::string(switches::kWord) + " applies to the arrays and to " + std::string(switches::kWrite) +
                          "vmem, coe and mif, not to " + std::string(switches::kWrite) + std::string(target.writer->name));
  // The load: a failed one is no result, and the output file keeps what it
  // had.
  Loaded loaded = command.source->load(load);
  state.Notes = std::move(loaded.notes);
  bool done = loaded.ok;
  RenderRequest request;
  if (done) {
    if (steps.pad) {
      WidenRuns(loaded.bytes, loaded.facts, steps.pad, std::string(switches::kPad) + std::to_string(steps.pad));
      loaded.facts.pad = steps.pad;
    }
    if (family && (target.writer == &kUf2Writer || target.writer == &kMemoryMapWriter))
      ApplyFamily(*family, target.writer == &kUf2Writer, loaded.bytes, loaded.facts, state.Notes);
    for (const PutRequest& put : steps.puts) ApplyPut(loaded.bytes, loaded.facts, put, load.laterWins);
    if (checksum) {
      ApplyChecksum(loaded.bytes, loaded.facts, *checksum);
      // A value not written into the image is reported; the memory map
      // shows it among its lines.
      const ImageFacts::Checksum& sum = *loaded.facts.checksum;
      if (!sum.at && command.Stores())
        state.Notes.lines.push_back(sum.name + " " + HexText(sum.value, static_cast<int>(2 * sum.bytes)));
    }
    if (steps.swap) SwapGroups(loaded.bytes, loaded.facts, steps.swap);
    FitWords(target, words, loaded.bytes, loaded.facts, state.Notes);
    state.ByteImage = std::move(loaded.bytes);
    state.Facts = std::move(loaded.facts);
    request.perLine = CountOf(ParseInt(state.Settings.ValuesPerLine));
    request.indent = CountOf(ParseInt(state.Settings.Spaces));
    request.name = state.ArrayName;
    request.words = words;
    if (target.language) {
      request.options = ParseDeclarationOptions(catalog, state.Switches);
      // C's object form is a file of its own, stored as an image is.
      if (request.options.object) {
        if (words.Wide())
          throw ConversionError(std::string(switches::kWord) + " does not apply to the " + std::string(switches::kObj) +
                                " form, which holds the image's bytes; " + std::string(switches::kAsm) + " writes words");
        target = {nullptr, &kObjectWriter};
      }
    }
    request.outputFile = state.Settings.OutputFile;
    try {
      done = Render(target, state.ByteImage, state.Facts, request, *state.OutputLines);
    } catch (OutOfMemoryError& e) {
      // A text too large is the input's.
      if (e.Place().empty()) e.SetPlace(state.Settings.InputFile);
      throw;
    }
  } else {
    for (const std::string& line : loaded.lines) state.OutputLines->Add(line);
  }
  // A window says why a load failed, as a console does, below the
  // loader's own lines.
  state.Notes.MakeLogLines(!loaded.ok);
  frontEnd.Show(state);
  if (done)
    Deliver(target, *state.OutputLines, state.ByteImage, state.Facts, request,
            {state.Settings.OutputFile, state.OverwriteFlag},
            [&state, &frontEnd](const TextLines&) { frontEnd.StandardOutput(state); });
  return done;
}

int RunSession(const Catalog& catalog, const std::vector<std::string>& args, State& state, FrontEnd& frontEnd) {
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

bool FrontEnd::Command(const Catalog& catalog, State& state, const CommandRow& command) {
  return RunCommand(catalog, state, command, *this);
}

int LogFrontEnd::Help(bool added, const std::vector<std::string>& wrongParameters) {
  do_help(log_, catalog_, added);
  for (const std::string& arg : wrongParameters) log_.Append(WrongParameterLine(arg));
  return 0;
}

int LogFrontEnd::List(const std::vector<std::string>& lines) {
  log_.Clear();
  for (const std::string& line : lines) log_.Append(line);
  return 0;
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

/*
 * Turns command-line arguments into a SwitchResult, then into settings of the state. ParseSwitches
 * matches each argument against a table and only records what was asked; ApplySwitches copies the
 * recorded values over the state's, leaving the rest as it was. SwitchesNotApplying compares the
 * same result with the flags of a command's row and words a message for those it does not read.
 * Value texts are kept as strings here, so a bad number is not noticed while parsing.
 */
#include "commands/Switches.h"

#include "base/Text.h"
#include "commands/CommandTable.h"

namespace {

enum class Effect {
  Help, Spaces, Values, File, Out, Overwrite, Array, Select, Close,
  // Added to the table; tried after it, and none begins with a text of it.
  Input, Verify, Fill, Range, Literal, Static, Align, Section, Type, Length, Address, LongHelp, Version,
};

// `text` is compared with a lower-cased argument, so it must itself be lower case to match at all.
struct Switch {
  std::string_view text;
  Effect effect;
  Command command = Command::None;  // for Effect::Select
};

// Tried in this order; "-h" first, so -help and -hex ask for help too. The
// commands come from their table, between -array: and -close.
const std::vector<Switch>& SwitchTable() {
  // Built once, at the first call; ParseSwitches keeps pointers to its entries, so the table must
  // not change afterwards.
  static const std::vector<Switch> table = [] {
    std::vector<Switch> t{{"-h", Effect::Help},           {"-spaces:", Effect::Spaces},
                          {"-values:", Effect::Values},   {"-file:", Effect::File},
                          {"-out:", Effect::Out},         {"-overwrite", Effect::Overwrite},
                          {"-array:", Effect::Array}};
    for (const CommandInfo& c : Commands()) t.push_back({c.switchText, Effect::Select, c.command});
    t.push_back({"-close", Effect::Close});
    // The double dash keeps --help and --version apart from -h, which would otherwise take --help
    // first.
    t.insert(t.end(), {{"-input:", Effect::Input},
                       {"-verify", Effect::Verify},
                       {"-fill:", Effect::Fill},
                       {"-range:", Effect::Range},
                       {"-literal", Effect::Literal},
                       {"-static", Effect::Static},
                       {"-align:", Effect::Align},
                       {"-section:", Effect::Section},
                       {"-type:", Effect::Type},
                       {"-length", Effect::Length},
                       {"-address", Effect::Address},
                       {"--help", Effect::LongHelp},
                       {"--version", Effect::Version}});
    return t;
  }();
  return table;
}

// The cast matters where char is signed: bytes from 0x80 would be negative, count as blanks and be
// trimmed off a file name that ends in a non-ASCII letter.
bool IsBlankOrControl(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u <= 32;
}

// Blanks inside the text stay. A text of nothing but blanks moves `begin` up to `end` and gives an
// empty string.
std::string Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

}  // namespace

SwitchResult ParseSwitches(const std::vector<std::string>& args) {
  SwitchResult r;
  for (const std::string& arg : args) {
    if (arg.empty()) continue;
    // Set before matching, so an unknown argument counts as an argument too.
    r.NoArguments = false;
    // The lower-cased copy serves the match only; values are cut from `arg`, so file and array
    // names keep their case.
    const std::string lower = LowerAscii(arg);
    const Switch* match = nullptr;
    for (const Switch& s : SwitchTable())
      if (lower.starts_with(s.text)) {
        match = &s;
        break;
      }
    if (!match) {
      r.Help = true;
      r.WrongParameters.push_back(arg);
      continue;
    }
    // Lower-casing keeps the length, so the matched text's size is the right offset in `arg` as
    // well: -FILE:Data.bin matches -file:, six characters, and leaves Data.bin. With nothing after
    // the colon the value is empty but still set, and ApplySwitches then replaces the earlier
    // setting with it.
    std::string value = Trim(std::string_view(arg).substr(match->text.size()));
    switch (match->effect) {
      case Effect::Help: r.Help = true; break;
      case Effect::Spaces: r.Spaces = value; break;
      case Effect::Values: r.ValuesPerLine = value; break;
      case Effect::File: r.InputFile = value; break;
      case Effect::Out: r.OutputFile = value; break;
      case Effect::Overwrite: r.Overwrite = true; break;
      case Effect::Array: r.ArrayName = value; break;
      case Effect::Select: r.SelectedCommand = match->command; break;
      case Effect::Close: r.Close = true; break;
      case Effect::Input: r.Records.input = value; break;
      case Effect::Verify: r.Records.verify = true; break;
      case Effect::Fill: r.Records.fill = value; break;
      case Effect::Range: r.Records.range = value; break;
      case Effect::Literal: r.Declarations.literal = true; break;
      case Effect::Static: r.Declarations.isStatic = true; break;
      case Effect::Align: r.Declarations.align = value; break;
      case Effect::Section: r.Declarations.section = value; break;
      case Effect::Type: r.Declarations.type = value; break;
      case Effect::Length: r.Declarations.length = true; break;
      case Effect::Address: r.Declarations.address = true; break;
      case Effect::LongHelp: r.LongHelp = true; break;
      case Effect::Version: r.Version = true; break;
    }
  }
  return r;
}

// Flags can only be turned on here: a switch that is absent never clears one set earlier. Help,
// Close, the selected command and the version request are not settings and stay in the result for
// the caller.
void ApplySwitches(const SwitchResult& switches, State& state) {
  if (switches.Spaces) state.Settings.Spaces = *switches.Spaces;
  if (switches.ValuesPerLine) state.Settings.ValuesPerLine = *switches.ValuesPerLine;
  if (switches.InputFile) state.Settings.InputFile = *switches.InputFile;
  if (switches.OutputFile) state.Settings.OutputFile = *switches.OutputFile;
  if (switches.ArrayName) state.ArrayName = *switches.ArrayName;
  if (switches.Overwrite) state.OverwriteFlag = true;
  const RecordSettings& records = switches.Records;
  if (records.input) state.Records.input = records.input;
  if (records.verify) state.Records.verify = true;
  if (records.fill) state.Records.fill = records.fill;
  if (records.range) state.Records.range = records.range;
  const DeclarationSettings& declarations = switches.Declarations;
  DeclarationSettings& into = state.Declarations;
  if (declarations.literal) into.literal = true;
  if (declarations.isStatic) into.isStatic = true;
  if (declarations.align) into.align = declarations.align;
  if (declarations.section) into.section = declarations.section;
  if (declarations.type) into.type = declarations.type;
  if (declarations.length) into.length = true;
  if (declarations.address) into.address = true;
}

std::optional<std::string> SwitchesNotApplying(const SwitchResult& switches, Command command) {
  const CommandInfo* info = FindCommand(command);
  if (!info) return std::nullopt;
  const RecordSettings& r = switches.Records;
  const DeclarationSettings& d = switches.Declarations;
  // The two flags are separate because Pascal arrays take -type: and -length but not the C-only
  // switches.
  const bool array = info->writesArray;
  const bool c = info->writesC;
  struct Added {
    std::string_view text;
    bool given;
    bool applies;
    std::string_view commands;  // those it is for
  };
  // The rows' order is the order of the names in the message, whatever order they were typed in.
  // -address needs both flags: -bin2c has no record addresses, and -mhx2bin has no array text to
  // put a constant in.
  const Added added[] = {
      {"-input:", r.input.has_value(), info->readsRecords, "the Mhx commands"},
      {"-verify", r.verify, info->readsRecords, "the Mhx commands"},
      {"-fill:", r.fill.has_value(), info->readsRecords, "the Mhx commands"},
      {"-range:", r.range.has_value(), info->readsRecords, "the Mhx commands"},
      {"-literal", d.literal, c, "-bin2c and -mhx2c"},
      {"-static", d.isStatic, c, "-bin2c and -mhx2c"},
      {"-align:", d.align.has_value(), c, "-bin2c and -mhx2c"},
      {"-section:", d.section.has_value(), c, "-bin2c and -mhx2c"},
      {"-type:", d.type.has_value(), array, "the array commands"},
      {"-length", d.length, array, "the array commands"},
      {"-address", d.address, array && info->readsRecords, "-mhx2pas and -mhx2c"},
  };
  // Points into `added`, which lives until the function returns.
  std::vector<const Added*> given;
  for (const Added& a : added)
    if (a.given && !a.applies) given.push_back(&a);
  if (given.empty()) return std::nullopt;
  std::string names;
  bool oneGroup = true;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (i > 0) names += i + 1 == given.size() ? " and " : ", ";
    names += given[i]->text;
    // The `commands` text doubles as the group's key, so rows of one group must spell it alike.
    oneGroup = oneGroup && given[i]->commands == given[0]->commands;
  }
  const bool one = given.size() == 1;
  // For -bin2c with -fill: and -verify the line is "-verify and -fill: do not apply to -bin2c:
  // they are for the Mhx commands". With -bin2pas, -fill: and -literal belong to different groups,
  // so the part after the colon is left out.
  std::string line = names + (one ? " does" : " do") + " not apply to " + std::string(info->switchText);
  if (oneGroup) line += std::string(": ") + (one ? "it is" : "they are") + " for " + std::string(given[0]->commands);
  return line;
}

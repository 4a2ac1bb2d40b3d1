#include "commands/Switches.h"

#include "commands/CommandTable.h"

namespace {

enum class Effect {
  Help, Spaces, Values, File, Out, Overwrite, Array, Select, Close,
  // Added to the table; tried after it, and none begins with a text of it.
  Input, Verify, Fill, Range, LongHelp, Version,
};

struct Switch {
  std::string_view text;
  Effect effect;
  Command command = Command::None;  // for Effect::Select
};

// Tried in this order; "-h" first, so -help and -hex ask for help too. The
// commands come from their table, between -array: and -close.
const std::vector<Switch>& SwitchTable() {
  static const std::vector<Switch> table = [] {
    std::vector<Switch> t{{"-h", Effect::Help},           {"-spaces:", Effect::Spaces},
                          {"-values:", Effect::Values},   {"-file:", Effect::File},
                          {"-out:", Effect::Out},         {"-overwrite", Effect::Overwrite},
                          {"-array:", Effect::Array}};
    for (const CommandInfo& c : Commands()) t.push_back({c.switchText, Effect::Select, c.command});
    t.push_back({"-close", Effect::Close});
    t.insert(t.end(), {{"-input:", Effect::Input},
                       {"-verify", Effect::Verify},
                       {"-fill:", Effect::Fill},
                       {"-range:", Effect::Range},
                       {"--help", Effect::LongHelp},
                       {"--version", Effect::Version}});
    return t;
  }();
  return table;
}

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool IsBlankOrControl(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u <= 32;
}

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
    r.NoArguments = false;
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
      case Effect::LongHelp: r.LongHelp = true; break;
      case Effect::Version: r.Version = true; break;
    }
  }
  return r;
}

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
}

std::optional<std::string> SwitchesNotApplying(const SwitchResult& switches, Command command) {
  const CommandInfo* info = FindCommand(command);
  if (!info || info->readsRecords) return std::nullopt;
  const RecordSettings& records = switches.Records;
  std::vector<std::string_view> given;
  if (records.input) given.push_back("-input:");
  if (records.verify) given.push_back("-verify");
  if (records.fill) given.push_back("-fill:");
  if (records.range) given.push_back("-range:");
  if (given.empty()) return std::nullopt;
  std::string names;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (i > 0) names += i + 1 == given.size() ? " and " : ", ";
    names += given[i];
  }
  const bool one = given.size() == 1;
  return names + (one ? " does" : " do") + " not apply to " + std::string(info->switchText) + ": " +
         (one ? "it is" : "they are") + " for the Mhx commands";
}

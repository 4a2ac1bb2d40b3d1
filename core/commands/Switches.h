#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/Command.h"
#include "state/State.h"

// What the command-line switches ask for, after all of them are examined.
struct SwitchResult {
  std::optional<std::string> Spaces;
  std::optional<std::string> ValuesPerLine;
  std::optional<std::string> InputFile;
  std::optional<std::string> OutputFile;
  std::optional<std::string> ArrayName;
  bool Overwrite = false;
  Command SelectedCommand = Command::None;
  bool Help = false;
  bool Close = false;
  // Switches added to the table's: settings of the record commands, and
  // the long help and the version, which -h does not show.
  RecordSettings Records;
  DeclarationSettings Declarations;
  bool LongHelp = false;
  bool Version = false;
  // Arguments that matched no switch, as typed (each also requests help).
  std::vector<std::string> WrongParameters;
  // No argument but empty ones: the programs then start as without any.
  bool NoArguments = true;
};

// Examines every argument by the switch table; an empty argument ("" on a
// command line) is no argument. An argument matches a switch when, lower-cased, it begins with the switch's text; the first match in
// table order wins. Values are the rest of the argument as typed, trimmed of
// blanks and control characters. Of two switches that set the same thing
// the later wins.
SwitchResult ParseSwitches(const std::vector<std::string>& args);

// Puts the switches' values into the state's settings, ArrayName,
// OverwriteFlag and record settings.
void ApplySwitches(const SwitchResult& switches, State& state);

// One line naming the switches given that the command does not read, such
// as -fill: with -bin2c; nothing when all apply. The programs then run
// nothing.
std::optional<std::string> SwitchesNotApplying(const SwitchResult& switches, Command command);

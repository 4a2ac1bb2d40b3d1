#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Convert.h"
#include "State.h"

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
  // Arguments that matched no switch, as typed (each also requests help).
  std::vector<std::string> WrongParameters;
};

// Examines every argument but empty ones by the switch table: an argument matches a switch
// when, lower-cased, it begins with the switch's text; the first match in
// table order wins. Values are the rest of the argument as typed, trimmed of
// blanks and control characters. Of two switches that set the same thing
// the later wins.
SwitchResult ParseSwitches(const std::vector<std::string>& args);

// Puts the switches' values into the state's settings, ArrayName and
// OverwriteFlag.
void ApplySwitches(const SwitchResult& switches, State& state);

// The lines of the help text: the settings, then the commands in table
// order, then -close and -h.
const std::vector<std::string_view>& HelpLines();

// Clears the log and shows the help text; OutputLines is left as it was.
void do_help(LogArea& log);

// "Wrong Parameter:" followed by the argument.
std::string WrongParameterLine(std::string_view argument);

// Splits a command line by the Windows rules: runs of characters 1 to 32
// separate arguments; double quotes keep blanks and are removed; quoted and
// unquoted pieces join; an empty pair of quotes alone is no argument.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

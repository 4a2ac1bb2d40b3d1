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

// Puts the switches' values into the state's settings, ArrayName and
// OverwriteFlag.
void ApplySwitches(const SwitchResult& switches, State& state);

#pragma once

#include <span>
#include <string>
#include <string_view>

#include "commands/Command.h"
#include "state/State.h"

// One row for each command: what it is (its switch, its help line) and what
// it does (its loader, then its generator). The switch parser, the help
// text, RunCommand and tabulatrix-cli read it; the window adds a button for
// each. A new command is one more row here and its button.
struct CommandInfo {
  Command command;
  std::string_view switchText;  // as the switch table matches it
  std::string_view helpLine;    // its line of the help text
  bool (*load)(State&, const std::string& fileName);
  // Adds the result to OutputLines (and, for a file result, stores it);
  // false when it ended with a failure line.
  bool (*generate)(State&, int spaces, int perLine);
  bool writesArray;             // array text, stored by SaveOutputFile
  bool readsRecords;            // its loader reads the record switches
  bool writesC;                 // C text, which the C declaration switches shape
};

// In the order of the switch table and of the help text.
std::span<const CommandInfo> Commands();

// The row of a command; null for Command::None.
const CommandInfo* FindCommand(Command command);

#pragma once

#include <span>
#include <string_view>

#include "Convert.h"

// One row for each command: everything the switch parser, the help text,
// RunCommand, the window's buttons and tabulatrix-cli need to know of it.
// A new command is one more row here (and its do_ function).
struct CommandInfo {
  Command command;
  std::string_view switchText;     // as the switch table matches it
  std::string_view helpLine;       // its line of the help text
  bool (*run)(State&);             // the do_ function
  std::string_view buttonName;     // the window's button: object name,
  std::string_view buttonCaption;  // caption,
  int buttonLeft;                  // and place in the client area
  int buttonTop;
  bool writesArray;                // its result is array text, not a file
};

// In the order of the switch table and of the help text.
std::span<const CommandInfo> Commands();

// The row of a command; null for Command::None.
const CommandInfo* FindCommand(Command command);

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/LogArea.h"

// The lines of the help text, made from the switch table: the titles, the
// settings, the commands in table order, then -close and -h.
std::vector<std::string> HelpLines();

// The help text, then the switches added since, by group (--help).
std::vector<std::string> LongHelpLines();

// Clears the log and shows the help text (with `added`, the long one).
void do_help(LogArea& log, bool added = false);

// "<program> <version>" (--version).
std::string VersionLine(std::string_view program);

// "Wrong Parameter:" followed by the argument.
std::string WrongParameterLine(std::string_view argument);

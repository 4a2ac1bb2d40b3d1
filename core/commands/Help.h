#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/LogArea.h"

// The lines of the help text: the settings, then the commands in table
// order, then -close and -h.
const std::vector<std::string_view>& HelpLines();

// The help text, then the switches added since (--help).
const std::vector<std::string_view>& LongHelpLines();

// Clears the log and shows the help text (with `added`, the long one);
// OutputLines is left as it was.
void do_help(LogArea& log, bool added = false);

// "<program> <version>" (--version).
std::string VersionLine(std::string_view program);

// "Wrong Parameter:" followed by the argument.
std::string WrongParameterLine(std::string_view argument);

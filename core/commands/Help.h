#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/LogArea.h"

// The lines of the help text: the settings, then the commands in table
// order, then -close and -h.
const std::vector<std::string_view>& HelpLines();

// Clears the log and shows the help text; OutputLines is left as it was.
void do_help(LogArea& log);

// "Wrong Parameter:" followed by the argument.
std::string WrongParameterLine(std::string_view argument);

#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splits a command line by the Windows rules: runs of characters 1 to 32
// separate arguments; double quotes keep blanks and are removed; quoted and
// unquoted pieces join; an empty pair of quotes alone is no argument. Text
// after a NUL is not part of it.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "state/LogArea.h"

class Catalog;

// The lines of the help text, made from the switch table: the titles, the
// settings, the commands in table order, then -close and -h.
std::vector<std::string> HelpLines(const Catalog& catalog);

// The help text, then the switches added since, by group (--help).
std::vector<std::string> LongHelpLines(const Catalog& catalog);

// Clears the log and shows the help text (with `added`, the long one).
void do_help(LogArea& log, const Catalog& catalog, bool added = false);

// The catalogue's rows, a line each, KIND, NAME and EXTENSIONS separated by
// tabs (--list): the input formats (and raw bytes), the image writers, the
// languages and their forms, the checksums, the switches and the commands.
std::vector<std::string> CatalogLines(const Catalog& catalog);

// "<program> <version>" (--version).
std::string VersionLine(std::string_view program);

// "Wrong Parameter:" followed by the argument.
std::string WrongParameterLine(std::string_view argument);

#include "commands/Help.h"

#include "commands/CommandTable.h"

const std::vector<std::string_view>& HelpLines() {
  static const std::vector<std::string_view> lines = [] {
    std::vector<std::string_view> l{
        "Tabulatrix Parameters:",
        "----------------------",
        "-spaces:###    => Insert spaces at the beginning of each line",
        "-values:###    => Number of values per line within the array",
        "-file:filename => Input File",
        "-out:filename  => Output File (optional)",
        "-overwrite     => Overwrites existing outfile (default:append)",
        "-array:name    => Defines the name of the array",
    };
    for (const CommandInfo& c : Commands()) l.push_back(c.helpLine);
    l.push_back("-close         => Close the program when finished");
    l.push_back("-h             => This help menu");
    return l;
  }();
  return lines;
}

void do_help(LogArea& log) {
  log.Clear();
  for (std::string_view line : HelpLines()) log.Append(line);
}

std::string WrongParameterLine(std::string_view argument) {
  return "Wrong Parameter:" + std::string(argument);
}

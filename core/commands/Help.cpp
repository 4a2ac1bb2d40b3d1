/*
 * Builds the two help texts on first use and shows either of them line by line in a log. The long
 * text starts as a copy of the short one, which takes its command lines from the command table, so
 * a new row there appears in both. The lines are views of string literals and of the table's own
 * texts, so no characters are copied.
 */
#include "commands/Help.h"

#include "commands/CommandTable.h"

const std::vector<std::string_view>& HelpLines() {
  // A static local is built once, at the first call, so the returned reference stays valid and
  // later calls cost nothing.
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

const std::vector<std::string_view>& LongHelpLines() {
  static const std::vector<std::string_view> lines = [] {
    // A copy, since the insertion below must not lengthen the short text that -h shows.
    std::vector<std::string_view> l = HelpLines();
    l.insert(l.end(), {
                          "",
                          "Record input of -mhx2pas, -mhx2c and -mhx2bin:",
                          "-input:format  => mhx (default: S1 and S2), srec (S1, S2, S3) or ihex",
                          "-verify        => Check each record's length and checksum",
                          "-fill:###      => Byte for the gaps between records (default:255)",
                          "-range:a,b     => Image of exactly the addresses a to b",
                          "",
                          "Declarations of the array commands (C only: -literal to -section:):",
                          "-literal       => C string-literal pieces, compiled far faster (C only)",
                          "-static        => Static storage: the array stays within its file",
                          "-align:###     => Align the array to ### bytes, a power of two",
                          "-section:name  => Place the array in that linker section",
                          "-type:name     => Element type (default: unsigned char, byte)",
                          "-length        => A constant Name_length with the element count",
                          "-address       => A constant Name_address with the first address (Mhx)",
                          "",
                          "--help         => This help menu with the added switches",
                          "--version      => The program's version",
                      });
    return l;
  }();
  return lines;
}

void do_help(LogArea& log, bool added) {
  log.Clear();
  // Both functions return const references, so the choice between them copies no vector.
  for (std::string_view line : added ? LongHelpLines() : HelpLines()) log.Append(line);
}

// The view becomes a string first, as + needs one to join the parts.
std::string VersionLine(std::string_view program) { return std::string(program) + " " + TABULATRIX_VERSION; }

// No blank follows the colon: -foo gives "Wrong Parameter:-foo".
std::string WrongParameterLine(std::string_view argument) {
  return "Wrong Parameter:" + std::string(argument);
}

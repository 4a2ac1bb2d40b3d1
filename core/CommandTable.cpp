/*
 * Holds the fixed table that ties each command to its switch, help line, function and button.
 * Callers walk all the rows or look up one by its command.
 */
#include "CommandTable.h"

#include <array>

namespace {

// The row order is the order callers see through Commands(). The table has static storage, so
// spans and row pointers into it stay valid.
constexpr std::array<CommandInfo, 5> kCommands{{
    {Command::Bin2Pas, "-bin2pas", "-bin2pas       => Start bin-to-pas conversion", do_Bin2Pas, "Button_Bin2Pas",
     "Bin2Pas", 432, 8, true},
    {Command::Mhx2Pas, "-mhx2pas", "-mhx2pas       => Start mhx-to-pas conversion", do_Mhx2Pas, "Button_Mhx2Pas",
     "Mhx2Pas", 432, 32, true},
    {Command::Bin2c, "-bin2c", "-bin2c         => Start bin-to-C conversion", do_Bin2c, "Button_Bin2c", "Bin2c", 520,
     8, true},
    {Command::Mhx2c, "-mhx2c", "-mhx2c         => Start mhx-to-C conversion", do_Mhx2c, "Button_Mhx2c", "Mhx2c", 520,
     32, true},
    {Command::Mhx2bin, "-mhx2bin", "-mhx2bin       => Start mhx-to-bin conversion", do_Mhx2bin, "Button_Mhx2Bin",
     "Mhx2Bin", 608, 8, false},
}};

}  // namespace

std::span<const CommandInfo> Commands() { return kCommands; }

const CommandInfo* FindCommand(Command command) {
  for (const CommandInfo& c : kCommands)
    if (c.command == command) return &c;
  return nullptr;
}

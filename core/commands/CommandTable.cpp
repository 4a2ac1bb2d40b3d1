/*
 * Ties each command to a loader, a generator and three flags in one constant array. The wrappers
 * give the generators, which return nothing, the bool result that a row's `generate` needs.
 * Callers get a span or a pointer into that array, so both stay valid for the whole run.
 */
#include "commands/CommandTable.h"

#include <array>

#include "generators/Generators.h"
#include "loaders/Loaders.h"

namespace {

bool PasArray(State& state, int spaces, int perLine) {
  MakePasArray(state, spaces, perLine);
  return true;
}

bool CArray(State& state, int spaces, int perLine) {
  MakeCArray(state, spaces, perLine);
  return true;
}

// The image goes to the output file, which must be named.
bool BinFile(State& state, int spaces, int perLine) {
  WriteBinFile(state, spaces, perLine, state.Settings.OutputFile, state.OverwriteFlag);
  // The same test by which WriteBinFile adds its failure line instead of storing.
  return !state.Settings.OutputFile.empty();
}

// -mhx2bin has writesArray false, so that Run does not store its preview lines too.
constexpr std::array<CommandInfo, 5> kCommands{{
    {Command::Bin2Pas, "-bin2pas", "-bin2pas       => Start bin-to-pas conversion", LoadBinFile, PasArray, true, false, false},
    {Command::Mhx2Pas, "-mhx2pas", "-mhx2pas       => Start mhx-to-pas conversion", LoadMhxFile, PasArray, true, true, false},
    {Command::Bin2c, "-bin2c", "-bin2c         => Start bin-to-C conversion", LoadBinFile, CArray, true, false, true},
    {Command::Mhx2c, "-mhx2c", "-mhx2c         => Start mhx-to-C conversion", LoadMhxFile, CArray, true, true, true},
    {Command::Mhx2bin, "-mhx2bin", "-mhx2bin       => Start mhx-to-bin conversion", LoadMhxFile, BinFile, false, true, false},
}};

}  // namespace

std::span<const CommandInfo> Commands() { return kCommands; }

const CommandInfo* FindCommand(Command command) {
  for (const CommandInfo& c : kCommands)
    if (c.command == command) return &c;
  return nullptr;
}

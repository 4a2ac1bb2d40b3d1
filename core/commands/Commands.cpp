#include "commands/Commands.h"

#include "base/IntParse.h"
#include "commands/CommandTable.h"
#include "generators/Generators.h"

namespace {

// Every command: load, parse the two numbers, generate, show; an array is
// stored after it is shown. A failed load is no result: the output file
// keeps what it had.
bool Run(State& state, const CommandInfo& command) {
  state.EmptyOutputLines();
  bool done = command.load(state, state.Settings.InputFile);
  if (done) {
    const int perLine = ParseInt(state.Settings.ValuesPerLine);
    const int spaces = ParseInt(state.Settings.Spaces);
    done = command.generate(state, spaces, perLine);
  }
  state.Log->Clear();
  state.Log->AppendAll(state.OutputLines);
  if (done && command.writesArray) SaveOutputFile(state, state.Settings.OutputFile, state.OverwriteFlag);
  return done;
}

}  // namespace

bool RunCommand(State& state, Command command) {
  const CommandInfo* info = FindCommand(command);
  return info ? Run(state, *info) : true;
}

bool do_Bin2Pas(State& state) { return RunCommand(state, Command::Bin2Pas); }
bool do_Bin2c(State& state) { return RunCommand(state, Command::Bin2c); }
bool do_Mhx2Pas(State& state) { return RunCommand(state, Command::Mhx2Pas); }
bool do_Mhx2c(State& state) { return RunCommand(state, Command::Mhx2c); }
bool do_Mhx2bin(State& state) { return RunCommand(state, Command::Mhx2bin); }

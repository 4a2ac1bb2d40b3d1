#pragma once

#include "commands/Command.h"
#include "state/State.h"

// The commands. Each reads state.Settings, shows its result in state.Log
// and returns false when it ended with an expected failure line in
// OutputLines (a loader's error, "Please define Output-File!"); after a
// failed load the output file is not touched. A number text that does not
// parse, a file error and running out of memory throw; the log then keeps
// what it showed.
bool do_Bin2Pas(State& state);
bool do_Bin2c(State& state);
bool do_Mhx2Pas(State& state);
bool do_Mhx2c(State& state);
bool do_Mhx2bin(State& state);

// Runs the command's row of the command table; true for Command::None.
bool RunCommand(State& state, Command command);

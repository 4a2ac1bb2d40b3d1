#pragma once

#include <string>

#include "State.h"

// Loaders: true when ByteImage now holds the file's data; false after an
// expected failure (missing file, no data, not enough memory for the image),
// when their one error line has been appended to OutputLines. Other file
// errors throw InOutError; a bad S-record field throws ConversionError.

// Copies the file's bytes into ByteImage. Appends "Error while Load-Bin-File"
// on failure.
bool LoadBinFile(State& state, const std::string& fileName);

// Builds the image of the S1 and S2 records, gaps filled with 0xFF, its first
// byte at the lowest address. Appends "Error while Load-MHX-File" on failure.
bool LoadMhxFile(State& state, const std::string& fileName);

// Generators: append the declaration of ByteImage named ArrayName to
// OutputLines, `spaces` blanks before every line, `perLine` values a line
// (all on one line when it is 0 or less). Throw OutOfMemoryError before
// building when the text could not be held in memory.
void MakePasArray(State& state, int spaces, int perLine);
void MakeCArray(State& state, int spaces, int perLine);

// Stores ByteImage's bytes in the named file and appends their framed
// preview (raw bytes, `perLine` a line) to OutputLines. An empty name
// appends "Please define Output-File!" and stores nothing.
void WriteBinFile(State& state, int spaces, int perLine, const std::string& outputName, bool overwrite);

// Writes every line of OutputLines followed by CR LF, then one empty line,
// to the named file (nothing for an empty name): appended, or written over
// it when `overwrite` is set. On failure the file is left as it was and
// InOutError is thrown.
void SaveOutputFile(const State& state, const std::string& fileName, bool overwrite);

// The commands. Each reads state.Settings, shows its result in state.Log
// and returns false when it ended with an expected failure line in
// OutputLines (a loader's error, "Please define Output-File!"); after a
// failed load the output file is not touched. A number
// text that does not parse, a file error and running out of memory throw;
// the log then keeps what it showed.
bool do_Bin2Pas(State& state);
bool do_Bin2c(State& state);
bool do_Mhx2Pas(State& state);
bool do_Mhx2c(State& state);
bool do_Mhx2bin(State& state);

enum class Command { None, Bin2Pas, Mhx2Pas, Bin2c, Mhx2c, Mhx2bin };

// Runs the command's do_ function; true for Command::None.
bool RunCommand(State& state, Command command);

#pragma once

#include <string>

#include "state/State.h"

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

#pragma once

#include <string>

#include "state/State.h"

// Loaders: true when ByteImage now holds the file's data; false after an
// expected failure (missing file, no data, not enough memory for the image),
// when their one error line has been appended to OutputLines. Other file
// errors throw InOutError; a bad S-record field throws ConversionError.

// Copies the file's bytes into ByteImage. Appends "Error while Load-Bin-File"
// on failure.
bool LoadBinFile(State& state, const std::string& fileName);

// Builds the image of the S1 and S2 records, gaps filled with 0xFF, its first
// byte at the lowest address; the record switches (state.Records) choose
// another format, the checks, the gap byte or a fixed address window.
// Appends "Error while Load-MHX-File" on failure, and for a refused image
// or a bad record one more line that says why.
bool LoadMhxFile(State& state, const std::string& fileName);

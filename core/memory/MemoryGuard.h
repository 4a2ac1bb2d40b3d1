#pragma once

// How much memory a result may take, asked before it is built. Both throw
// OutOfMemoryError (base/Errors.h).

// Results below this size never need the look-up.
constexpr unsigned long long kSmallResult = 64ULL << 20;
// More text a byte of input than any listing makes: a text beyond this is
// made of numbers no one means (a spaces text of 2147483647).
constexpr unsigned long long kMostTextPerInputByte = 256;

// Throws when `bytes` more would take over half of the memory still
// available; called before building a result whose size is known in
// advance.
void EnsureMemoryFor(unsigned long long bytes);

// For a text made as it is written: throws only where it could not be held
// in memory either and is far larger than any listing of its `inputBytes`.
void EnsureResultFits(unsigned long long textBytes, unsigned long long inputBytes);

#pragma once

// Test helpers that only POSIX has.

// Runs fn in a child process whose files may grow to at most `limit` bytes;
// returns the child's exit status (fn's result).
int InChildWithFileLimit(unsigned long long limit, int (*fn)(void*), void* arg);

// Bytes the process has written so far (to any file), or -1 once it is gone.
long long BytesWritten(int pid);

// True when the tests run as root.
bool RunningAsRoot();

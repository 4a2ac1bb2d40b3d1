#include "memory/MemoryGuard.h"

#include "base/Errors.h"
#include "platform/System.h"

void EnsureResultFits(unsigned long long textBytes, unsigned long long inputBytes) {
  if (textBytes <= kMostTextPerInputByte * inputBytes + kSmallResult) return;
  EnsureMemoryFor(textBytes);
}

void EnsureMemoryFor(unsigned long long bytes) {
  if (bytes < kSmallResult) return;
  // Half of what is free: storing the result and the page cache behind the
  // file need room too, and the machine must stay usable.
  if (bytes > sys::AvailableMemory() / 2) throw OutOfMemoryError();
}

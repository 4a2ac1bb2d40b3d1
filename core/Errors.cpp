#include "Errors.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <new>
#include <utility>
#include <unistd.h>

InOutError::InOutError(int errorCode, std::string fileName)
    : std::runtime_error(IoErrorText(errorCode)), fileName_(std::move(fileName)) {}

std::string IoErrorText(int errorCode) {
  switch (errorCode) {
    case ENOENT:
      return "File not found";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
      return "File access denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return "Disk full";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    default:
      return "I/O error " + std::to_string(errorCode);
  }
}

std::string ErrorMessage(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e))
    return "Out of memory";
  return e.what();
}

std::string WithFullStop(std::string message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

namespace {

unsigned long long AvailableMemory() {
  std::ifstream info("/proc/meminfo");
  std::string key;
  unsigned long long kib = 0;
  std::string unit;
  while (info >> key >> kib >> unit)
    if (key == "MemAvailable:") return kib * 1024;
  long pages = sysconf(_SC_PHYS_PAGES);
  long pageSize = sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0)
    return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
  return ~0ULL;
}

}  // namespace

void EnsureResultFits(unsigned long long textBytes, unsigned long long inputBytes) {
  if (textBytes <= 256ULL * inputBytes + (64ULL << 20)) return;
  EnsureMemoryFor(textBytes);
}

void EnsureMemoryFor(unsigned long long bytes) {
  // Small results never need the look-up.
  if (bytes < (64ULL << 20)) return;
  // Half of what is free: storing the result and the page cache behind the
  // file need room too, and the machine must stay usable.
  if (bytes > AvailableMemory() / 2) throw OutOfMemoryError();
}

/*
 * Reads input files through POSIX calls and turns their failures into InOutError. An InputFile
 * owns one descriptor from construction to destruction, and ReadToEnd draws on it until a read
 * gives nothing.
 */
#include "FileIo.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"

bool FileExists(const std::string& name) {
  struct stat st;
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

InputFile::InputFile(const std::string& name) : name_(name) {
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw InOutError(errno, name_);
  struct stat st;
  if (::fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode)) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd_);
    throw InOutError(error, name_);
  }
  regular_ = S_ISREG(st.st_mode);
}

InputFile::~InputFile() { ::close(fd_); }

std::uint64_t InputFile::Size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw InOutError(errno, name_);
  // Only a regular file has a usable length; for a pipe or device 0 means unknown, not empty.
  return S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::size_t InputFile::Read(void* buffer, std::size_t n) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    // A read interrupted by a signal is tried again.
    if (errno != EINTR) throw InOutError(errno, name_);
  }
}

std::size_t ReadToEnd(InputFile& file, PageBuffer& buffer) {
  std::size_t size = 0;
  for (;;) {
    if (size == buffer.Capacity()) {
      // Capacity starts at 1 MiB or more and then doubles. Growing whenever the buffer is full
      // keeps the request below above zero bytes, so a result of 0 can only mean the end.
      std::size_t more = buffer.Capacity() < (1U << 20) ? (1U << 20) : buffer.Capacity() * 2;
      // An input that never ends stops here, not when memory is gone.
      EnsureMemoryFor(more);
      try {
        buffer.Reserve(more);
      } catch (const std::bad_alloc&) {
        throw OutOfMemoryError();
      }
    }
    std::size_t got = file.Read(buffer.Data() + size, buffer.Capacity() - size);
    if (got == 0) return size;
    size += got;
  }
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/Failure.h"
#include "memory/PageBuffer.h"

// A file open for reading; closed when it goes out of scope. Throws
// InOutError when it cannot be opened or read.
class InputFile {
 public:
  explicit InputFile(const std::string& name);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // The size of a regular file; 0 for anything else.
  std::uint64_t Size() const;
  // False for pipes, FIFOs, devices: inputs that can be read only once,
  // to their end, and whose size is not known before.
  bool IsRegular() const { return regular_; }
  // Reads up to n bytes; 0 at the end of the file.
  std::size_t Read(void* buffer, std::size_t n);
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  std::intptr_t fd_;
  bool regular_ = false;
};

// Reads the rest of the file into `buffer` after the `size` bytes it holds,
// growing it; returns the number of bytes. A buffer that is full is grown
// only when a read shows more to come, so a file read into room of its
// size takes no more. Throws OutOfMemoryError when the input outgrows the
// memory guard, so an endless input ends too.
std::size_t ReadToEnd(InputFile& file, PageBuffer& buffer, std::size_t size = 0);

// The load's failure for an input that is no existing file, naming it:
// "boot.bin: File not found.", "fw: Is a folder.".
Failure MissingInput(const std::string& name);

// The error of an input that outgrew the memory it may take.
class OutOfMemoryError;
OutOfMemoryError InputTooLarge(const std::string& name);

#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

// True for an existing file that is not a directory; false for an empty name.
bool FileExists(const std::string& name);

// A file open for reading; closed when it goes out of scope. Throws
// InOutError when it cannot be opened or read.
class InputFile {
 public:
  explicit InputFile(const std::string& name);
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  std::uint64_t Size() const;
  // Reads up to n bytes; 0 at the end of the file.
  std::size_t Read(void* buffer, std::size_t n);

 private:
  int fd_;
};

// Stores the chunks, in order, in the named file: creates it when missing,
// replaces it when `overwrite` is set, otherwise adds them at its end. A
// write that fails part way leaves the file as it was before (a new file
// is removed again, a replaced one keeps its old content, an appended one is
// cut back to its old length) and throws InOutError.
void StoreFile(const std::string& name, bool overwrite, std::initializer_list<std::string_view> chunks);

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "listing/ChunkWriter.h"

// Lines made on demand by a writer of its own (a record file's text), held
// by TextLines beside its listings: nothing of the text is held.
class LineSource {
 public:
  virtual ~LineSource() = default;
  virtual std::size_t Count() const = 0;
  virtual std::size_t LineLength(std::size_t i) const = 0;
  virtual std::size_t Longest() const = 0;
  // Appends characters [from, to) of line i (clamped to the line).
  virtual void AppendPart(std::size_t i, std::size_t from, std::size_t to, std::string& out) const = 0;
  // Bytes of lines [first, end), each followed by a line end of that size.
  virtual std::uint64_t TextBytes(std::size_t first, std::size_t end, std::size_t lineEnd) const = 0;
  // Lines [first, end), each followed by `lineEnd`, put into `out`.
  virtual void Write(std::size_t first, std::size_t end, std::string_view lineEnd, ChunkWriter& out) const = 0;
};

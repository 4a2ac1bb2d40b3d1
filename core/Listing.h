#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "PageBuffer.h"

// The bytes a listing is made from. Shared, so that a log can go on showing
// a listing after the program's image has been replaced by a new load.
struct ImageView {
  std::shared_ptr<const PageBuffer> buffer;
  std::size_t size = 0;
  const std::uint8_t* data() const {
    return buffer ? reinterpret_cast<const std::uint8_t*>(buffer->Data()) : nullptr;
  }
};

// The literals that tell a Pascal declaration from a C one, and its values
// ready to copy: entry b is ", " + prefix + the two upper-case hex digits.
class ArrayStyle {
 public:
  static const ArrayStyle& Pascal();
  static const ArrayStyle& C();

  std::string_view headerBefore;  // before the name
  std::string_view headerAfter;   // between the name and n
  std::string_view headerEnd;     // after n
  std::string_view open;
  std::string_view close;
  std::size_t further;            // width of one entry, ", $XX" or ", 0xXX"
  const char* Entry(std::uint8_t b) const { return table_.data() + b * further; }

 private:
  ArrayStyle(std::string_view before, std::string_view after, std::string_view end, std::string_view open,
             std::string_view close, std::string_view prefix);
  std::vector<char> table_;
};

// Receives text in chunks, in order.
using TextSink = std::function<void(std::string_view)>;

// Lines made on demand from an image: an array declaration (header, opening
// line, value lines, closing line) or a binary preview (the same frame
// around lines of raw bytes). Nothing of the text is held.
class Listing {
 public:
  static Listing Array(const ArrayStyle& style, ImageView image, std::string_view name, std::size_t indent,
                       std::size_t perLine);
  static Listing Preview(ImageView image, std::size_t indent, std::size_t perLine);

  std::size_t Count() const { return 3 + valueLines_; }
  std::size_t LineLength(std::size_t i) const;
  std::size_t Longest() const;
  // A preview's lines of raw bytes.
  bool IsRaw(std::size_t i) const { return !style_ && i >= 2 && i < 2 + valueLines_; }
  // Every line is ASCII but a header with a name that is not.
  bool IsAscii(std::size_t i) const { return i != 0 || headerAscii_; }
  // Appends characters [from, to) of line i (clamped to the line).
  void AppendPart(std::size_t i, std::size_t from, std::size_t to, std::string& out) const;
  // Bytes of lines [first, end), each followed by a line end of that size.
  std::uint64_t TextBytes(std::size_t first, std::size_t end, std::size_t lineEnd) const;
  // Lines [first, end), each followed by `lineEnd`, put into `out`.
  void Write(std::size_t first, std::size_t end, std::string_view lineEnd, class ChunkWriter& out) const;

 private:
  Listing() = default;
  void Shape(ImageView image, std::size_t indent, std::size_t perLine);
  std::size_t ValueCount(std::size_t line) const;
  std::string_view Frame(std::size_t i) const;

  const ArrayStyle* style_ = nullptr;  // null: a binary preview
  ImageView image_;
  std::string header_;  // the header line without its indent
  bool headerAscii_ = true;
  std::size_t indent_ = 0;
  std::size_t per_ = 1;
  std::size_t valueLines_ = 0;
};

// Collects text in one reused buffer and hands it on in chunks of about
// `chunk` bytes; lines of any length pass through in pieces.
class ChunkWriter {
 public:
  ChunkWriter(const TextSink& sink, std::size_t chunk = std::size_t{1} << 20);
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;
  ~ChunkWriter() = default;

  // Room for n more bytes (n <= chunk); Commit how many were written.
  char* Room(std::size_t n);
  void Commit(std::size_t n) { used_ += n; }
  void Put(std::string_view text);
  void Blanks(std::size_t n);
  void Flush();
  std::size_t Chunk() const { return chunk_; }

 private:
  const TextSink& sink_;
  std::size_t chunk_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

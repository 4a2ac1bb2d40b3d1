#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing/ArrayStyle.h"
#include "listing/ChunkWriter.h"
#include "image/ImageView.h"

// Lines made on demand from an image: an array declaration (header, opening
// line, value lines, closing line) or a binary preview (the same frame
// around lines of raw bytes). Nothing of the text is held.
class Listing {
 public:
  static Listing Array(const ArrayStyle& style, ImageView image, std::string_view name, std::size_t indent,
                       std::size_t perLine);
  // An array whose header line (without its indent) is given whole.
  static Listing ArrayWithHeader(const ArrayStyle& style, ImageView image, std::string header, std::size_t indent,
                                 std::size_t perLine);
  static Listing Preview(ImageView image, std::size_t indent, std::size_t perLine);

  std::size_t Count() const { return firstValueLine_ + valueLines_ + (closeLine_ ? 1 : 0); }
  std::size_t LineLength(std::size_t i) const;
  std::size_t Longest() const;
  // A preview's lines of raw bytes.
  bool IsRaw(std::size_t i) const { return !style_ && IsValueLine(i); }
  // Every line is ASCII but a header with a name that is not.
  bool IsAscii(std::size_t i) const { return i != 0 || headerAscii_; }
  // Appends characters [from, to) of line i (clamped to the line).
  void AppendPart(std::size_t i, std::size_t from, std::size_t to, std::string& out) const;
  // Bytes of lines [first, end), each followed by a line end of that size.
  std::uint64_t TextBytes(std::size_t first, std::size_t end, std::size_t lineEnd) const;
  // Lines [first, end), each followed by `lineEnd`, put into `out`.
  void Write(std::size_t first, std::size_t end, std::string_view lineEnd, ChunkWriter& out) const;

 private:
  Listing() = default;
  void Shape(ImageView image, std::size_t indent, std::size_t perLine);

  // The shape of every listing: the header, the opening line, the value
  // lines, the closing line (a string-literal array has neither of the
  // two). An array's value line ends in the style's suffix of a line that
  // is not the last, or of the last.
  bool IsValueLine(std::size_t i) const { return i >= firstValueLine_ && i < firstValueLine_ + valueLines_; }
  std::size_t FirstValue(std::size_t line) const { return (line - firstValueLine_) * per_; }
  std::size_t ValueCount(std::size_t line) const;
  bool IsLastValueLine(std::size_t line) const { return FirstValue(line) + per_ >= image_.size; }
  std::string_view Prefix() const { return style_ ? style_->linePrefix : std::string_view(); }
  std::string_view Suffix(std::size_t line) const {
    if (!style_) return {};
    return IsLastValueLine(line) ? style_->lastSuffix : style_->moreSuffix;
  }
  // Width of a value line's values, without indent, prefix and suffix.
  std::size_t ValuesWidth(std::size_t count) const {
    return style_ ? style_->First() + (count - 1) * style_->further : count;
  }
  std::string_view Frame(std::size_t i) const;

  const ArrayStyle* style_ = nullptr;  // null: a binary preview
  ImageView image_;
  std::string header_;  // the header line without its indent
  bool headerAscii_ = true;
  std::size_t indent_ = 0;
  std::size_t per_ = 1;
  std::size_t valueLines_ = 0;
  std::size_t firstValueLine_ = 2;
  bool closeLine_ = true;
};

/*
 * Holds plain lines without their indent and adds the blanks only when a line is measured, cut or
 * written.
 */
#include "listing/IndentedText.h"

#include <algorithm>

IndentedText::IndentedText(std::size_t indent, std::vector<std::string> lines)
    : indent_(indent), lines_(std::move(lines)) {
  for (const std::string& line : lines_) longest_ = std::max(longest_, indent_ + line.size());
}

// Positions count the indent as part of the line: with indent 4 and "abcdef", from 2 to 7 gives
// two blanks and "abc". A range past the end is cut short, and an empty one appends nothing.
void AppendIndentedPart(std::size_t indent, std::string_view text, std::size_t from, std::size_t to, std::string& out) {
  to = std::min(to, indent + text.size());
  if (from >= to) return;
  if (from < indent) out.append(std::min(to, indent) - from, ' ');
  if (to > indent) {
    const std::size_t a = std::max(from, indent) - indent;
    out.append(text.substr(a, to - indent - a));
  }
}

void IndentedText::AppendPart(std::size_t i, std::size_t from, std::size_t to, std::string& out) const {
  AppendIndentedPart(indent_, lines_[i], from, to, out);
}

std::uint64_t IndentedText::TextBytes(std::size_t first, std::size_t end, std::size_t lineEnd) const {
  std::uint64_t total = 0;
  // Widening the first term makes the whole sum 64-bit, even where size_t has 32 bits.
  for (std::size_t i = first; i < end; ++i) total += std::uint64_t{indent_} + lines_[i].size() + lineEnd;
  return total;
}

void IndentedText::Write(std::size_t first, std::size_t end, std::string_view lineEnd, ChunkWriter& out) const {
  for (std::size_t i = first; i < end; ++i) {
    out.Blanks(indent_);
    out.Put(lines_[i]);
    out.Put(lineEnd);
  }
}

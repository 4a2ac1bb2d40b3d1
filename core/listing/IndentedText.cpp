#include "listing/IndentedText.h"

#include <algorithm>

IndentedText::IndentedText(std::size_t indent, std::vector<std::string> lines)
    : indent_(indent), lines_(std::move(lines)) {
  for (const std::string& line : lines_) longest_ = std::max(longest_, indent_ + line.size());
}

void IndentedText::AppendPart(std::size_t i, std::size_t from, std::size_t to, std::string& out) const {
  const std::size_t length = LineLength(i);
  to = std::min(to, length);
  if (from >= to) return;
  if (from < indent_) out.append(std::min(to, indent_) - from, ' ');
  if (to > indent_) {
    const std::size_t a = std::max(from, indent_) - indent_;
    out.append(lines_[i], a, to - indent_ - a);
  }
}

std::uint64_t IndentedText::TextBytes(std::size_t first, std::size_t end, std::size_t lineEnd) const {
  std::uint64_t total = 0;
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

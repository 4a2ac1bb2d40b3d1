#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "listing/LineSource.h"

// Appends characters [from, to) of `indent` blanks followed by `text`
// (clamped to that line).
void AppendIndentedPart(std::size_t indent, std::string_view text, std::size_t from, std::size_t to, std::string& out);

// Plain lines that share one indent: the blanks are made as each line is
// written, never held, so a huge indent costs nothing until a guard looks
// at the text it would make (the listing's lines are made the same way).
class IndentedText final : public LineSource {
 public:
  IndentedText(std::size_t indent, std::vector<std::string> lines);
  std::size_t Count() const override { return lines_.size(); }
  std::size_t LineLength(std::size_t i) const override { return indent_ + lines_[i].size(); }
  std::size_t Longest() const override { return longest_; }
  void AppendPart(std::size_t i, std::size_t from, std::size_t to, std::string& out) const override;
  std::uint64_t TextBytes(std::size_t first, std::size_t end, std::size_t lineEnd) const override;
  void Write(std::size_t first, std::size_t end, std::string_view lineEnd, ChunkWriter& out) const override;

 private:
  std::size_t indent_;
  std::vector<std::string> lines_;
  std::size_t longest_ = 0;
};

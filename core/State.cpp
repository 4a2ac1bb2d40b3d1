/*
 * Manages the loaded bytes and the output lines of a State. Lines are appended by Extend, Commit
 * and EndLine in that order, and Line cuts them out again by the end offsets.
 */
#include "State.h"

#include <algorithm>
#include <cstring>
#include <utility>

void Bytes::Reallocate(std::size_t n) {
  // The new block is obtained before the old one is given up, so a throw changes nothing; fresh
  // frees the old block on return.
  PageBuffer fresh;
  fresh.Reserve(n);
  buffer_.Swap(fresh);
  size_ = n;
}

void Bytes::Assign(std::span<const std::uint8_t> bytes) {
  Reallocate(bytes.size());
  if (!bytes.empty()) std::memcpy(data(), bytes.data(), bytes.size());
}

std::string_view TextLines::Line(std::size_t i) const {
  std::size_t begin = i == 0 ? 0 : Ends()[i - 1];
  return {text_.Data() + begin, Ends()[i] - begin - 2};
}

void TextLines::Clear() {
  size_ = 0;
  count_ = 0;
  rawFirst_ = rawEnd_ = 0;
}

void TextLines::Add(std::string_view line) {
  char* p = Extend(line.size());
  if (!line.empty()) std::memcpy(p, line.data(), line.size());
  Commit(line.size());
  EndLine();
}

void TextLines::AddIndented(std::size_t indent, std::string_view text) {
  char* p = Extend(indent + text.size());
  std::memset(p, ' ', indent);
  if (!text.empty()) std::memcpy(p + indent, text.data(), text.size());
  Commit(indent + text.size());
  EndLine();
}

std::vector<std::string> TextLines::ToVector() const {
  std::vector<std::string> out;
  out.reserve(Count());
  for (std::size_t i = 0; i < Count(); ++i) out.emplace_back(Line(i));
  return out;
}

void TextLines::Reserve(std::size_t textBytes, std::size_t lines) {
  text_.Reserve(size_ + textBytes);
  ends_.Reserve((count_ + lines) * sizeof(std::size_t));
}

char* TextLines::Extend(std::size_t room) {
  // Two more for the CR LF that EndLine adds.
  std::size_t want = size_ + room + 2;
  // Growth may move the text, so pointers from an earlier Extend and views from Line end here.
  if (want > text_.Capacity()) text_.Reserve(std::max(want, text_.Capacity() * 2));
  return text_.Data() + size_;
}

void TextLines::EndLine() {
  Extend(0);
  text_.Data()[size_++] = '\r';
  text_.Data()[size_++] = '\n';
  if ((count_ + 1) * sizeof(std::size_t) > ends_.Capacity())
    ends_.Reserve(std::max<std::size_t>(64, count_ * 2) * sizeof(std::size_t));
  Ends()[count_++] = size_;
}

// Log points into this very object until a front end sets it, which is why a State must not be
// copied.
State::State() : OutputLines(std::make_shared<TextLines>()), Log(&nullLog_) {}

void State::EmptyOutputLines() {
  // A count above one means someone else still holds the list, so clearing it would change what
  // they show.
  if (OutputLines.use_count() > 1)
    OutputLines = std::make_shared<TextLines>();
  else
    OutputLines->Clear();
}

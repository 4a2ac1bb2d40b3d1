#include "State.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

void Bytes::Reallocate(std::size_t n) {
  std::unique_ptr<std::uint8_t[]> fresh(n ? new std::uint8_t[n] : nullptr);
  data_ = std::move(fresh);
  size_ = n;
}

void Bytes::Assign(std::span<const std::uint8_t> bytes) {
  Reallocate(bytes.size());
  if (!bytes.empty()) std::memcpy(data_.get(), bytes.data(), bytes.size());
}

TextLines::TextLines(const TextLines& other) { *this = other; }

TextLines& TextLines::operator=(const TextLines& other) {
  if (this == &other) return *this;
  Clear();
  Grow(other.size_);
  if (other.size_) std::memcpy(buf_, other.buf_, other.size_);
  size_ = other.size_;
  ends_ = other.ends_;
  return *this;
}

TextLines::TextLines(TextLines&& other) noexcept
    : buf_(std::exchange(other.buf_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      ends_(std::move(other.ends_)) {
  other.ends_.clear();
}

TextLines& TextLines::operator=(TextLines&& other) noexcept {
  if (this != &other) {
    std::free(buf_);
    buf_ = std::exchange(other.buf_, nullptr);
    size_ = std::exchange(other.size_, 0);
    capacity_ = std::exchange(other.capacity_, 0);
    ends_ = std::move(other.ends_);
    other.ends_.clear();
  }
  return *this;
}

TextLines::~TextLines() { std::free(buf_); }

std::string_view TextLines::Line(std::size_t i) const {
  std::size_t begin = i == 0 ? 0 : ends_[i - 1];
  return {buf_ + begin, ends_[i] - begin - 2};
}

void TextLines::Clear() {
  size_ = 0;
  ends_.clear();
}

void TextLines::Add(std::string_view line) {
  char* p = Extend(line.size());
  if (!line.empty()) std::memcpy(p, line.data(), line.size());
  Commit(line.size());
  EndLine();
}

std::vector<std::string> TextLines::ToVector() const {
  std::vector<std::string> out;
  out.reserve(Count());
  for (std::size_t i = 0; i < Count(); ++i) out.emplace_back(Line(i));
  return out;
}

void TextLines::Reserve(std::size_t textBytes, std::size_t lines) {
  if (textBytes > capacity_ - size_) Grow(size_ + textBytes);
  ends_.reserve(ends_.size() + lines);
}

char* TextLines::Extend(std::size_t room) {
  // Two more for the CR LF that EndLine adds.
  if (room + 2 > capacity_ - size_) {
    std::size_t want = size_ + room + 2;
    std::size_t doubled = capacity_ * 2;
    Grow(doubled > want ? doubled : want);
  }
  return buf_ + size_;
}

void TextLines::EndLine() {
  Extend(0);
  buf_[size_++] = '\r';
  buf_[size_++] = '\n';
  ends_.push_back(size_);
}

void TextLines::Grow(std::size_t minCapacity) {
  if (minCapacity <= capacity_) return;
  // realloc moves a large block by remapping its pages, not by copying.
  void* p = std::realloc(buf_, minCapacity);
  if (!p) throw std::bad_alloc();
  buf_ = static_cast<char*>(p);
  capacity_ = minCapacity;
}

State::State() : OutputLines(std::make_shared<TextLines>()), Log(&nullLog_) {}

void State::EmptyOutputLines() {
  if (OutputLines.use_count() > 1)
    OutputLines = std::make_shared<TextLines>();
  else
    OutputLines->Clear();
}

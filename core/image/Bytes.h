#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "image/ImageView.h"
#include "memory/PageBuffer.h"

// The bytes of the last successful load. Resizing never initialises the new
// bytes: every loader fills what it sizes. A resize takes fresh storage, so
// a listing made from the old bytes (View) keeps them.
class Bytes {
 public:
  Bytes() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint8_t* data() const { return buffer_ ? reinterpret_cast<const std::uint8_t*>(buffer_->Data()) : nullptr; }
  std::uint8_t* data() { return buffer_ ? reinterpret_cast<std::uint8_t*>(buffer_->Data()) : nullptr; }
  std::uint8_t operator[](std::size_t i) const { return data()[i]; }

  // Replaces the content with n uninitialised bytes. Throws std::bad_alloc
  // and keeps the old content when the memory cannot be had.
  void Reallocate(std::size_t n);
  // Keeps the first n bytes (n <= size()).
  void Truncate(std::size_t n) { size_ = n < size_ ? n : size_; }
  void Assign(std::span<const std::uint8_t> bytes);
  // Grows to n bytes (n >= size()), the new ones set to `fill`: in place
  // where no listing shares the bytes, which are then not copied. Throws
  // std::bad_alloc and keeps the content when the memory cannot be had.
  void Extend(std::size_t n, std::uint8_t fill);
  // Takes over the first `size` bytes of a filled buffer.
  void Adopt(PageBuffer&& buffer, std::size_t size);
  ImageView View() const { return {buffer_, size_}; }
  std::vector<std::uint8_t> ToVector() const { return {data(), data() + size_}; }

 private:
  std::shared_ptr<PageBuffer> buffer_;
  std::size_t size_ = 0;
};

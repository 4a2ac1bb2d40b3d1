#pragma once

#include <cstddef>

// Raw, uninitialised storage that grows without copying. Large blocks are
// mapped directly and asked for huge pages: on big images the page faults of
// filling fresh memory cost more than the conversion itself.
class PageBuffer {
 public:
  PageBuffer() = default;
  PageBuffer(const PageBuffer&) = delete;
  PageBuffer& operator=(const PageBuffer&) = delete;
  PageBuffer(PageBuffer&& other) noexcept;
  PageBuffer& operator=(PageBuffer&& other) noexcept;
  ~PageBuffer();

  char* Data() const { return data_; }
  std::size_t Capacity() const { return capacity_; }
  // Makes room for at least `bytes`, keeping the content. Throws
  // std::bad_alloc when the memory cannot be had (the old block stays).
  void Reserve(std::size_t bytes);
  void Release();
  void Swap(PageBuffer& other) noexcept;

 private:
  char* data_ = nullptr;
  std::size_t capacity_ = 0;
  bool mapped_ = false;
};

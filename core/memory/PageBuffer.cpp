/*
 * Holds one block from either the C heap or mapped pages, and mapped_ decides how Release gives it
 * back. Reserve turns a heap block into a mapping once the request reaches kMapFrom; moves swap
 * the fields, so a block keeps one owner.
 */
#include "memory/PageBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/System.h"

namespace {

// Below this, the C heap: a mapping per small block wastes the address space.
constexpr std::size_t kMapFrom = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

PageBuffer::PageBuffer(PageBuffer&& other) noexcept { Swap(other); }

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  if (this != &other) {
    // Emptied first, so that other is left with nothing rather than the old block.
    Release();
    Swap(other);
  }
  return *this;
}

PageBuffer::~PageBuffer() { Release(); }

void PageBuffer::Swap(PageBuffer& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(capacity_, other.capacity_);
  std::swap(mapped_, other.mapped_);
}

void PageBuffer::Release() {
  if (mapped_)
    sys::UnmapPages(data_, capacity_);
  else
    std::free(data_);
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
}

void PageBuffer::Reserve(std::size_t bytes) {
  if (bytes <= capacity_) return;
  // A mapped block is at least kMapFrom long, so only a heap block or null gets to realloc.
  if (bytes < kMapFrom) {
    void* p = std::realloc(data_, bytes);
    if (!p) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    capacity_ = bytes;
    return;
  }
  std::size_t size = RoundUp(bytes, sys::PageBlock());
  if (mapped_) {
    if (void* p = sys::RemapPages(data_, capacity_, size)) {
      data_ = static_cast<char*>(p);
      capacity_ = size;
      return;
    }
  }
  // A fresh block, the content copied over where the system cannot grow one.
  void* p = sys::MapPages(size);
  if (!p) throw std::bad_alloc();
  if (capacity_) std::memcpy(p, data_, capacity_);
  // Only after the copy, which reads the old block, and before mapped_ is set, which this clears.
  Release();
  data_ = static_cast<char*>(p);
  capacity_ = size;
  mapped_ = true;
}

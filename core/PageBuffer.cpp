/*
 * Grows a block of raw memory that lives on the C heap while smaller than 2 MiB and in a mapping
 * of its own from there on. Reserve picks the kind, and mapped_ records it so that Release uses
 * the matching call. Moves go through Swap, so a block keeps a single owner.
 */
#include "PageBuffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

void AdviseHugePages(void* data, std::size_t bytes) {
  // Rounding inward advises only whole huge pages: a block from 1 MiB to 5 MiB gives 2 MiB to 4
  // MiB.
  auto begin = RoundUp(reinterpret_cast<std::size_t>(data), kHugePage);
  auto end = (reinterpret_cast<std::size_t>(data) + bytes) / kHugePage * kHugePage;
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

PageBuffer::PageBuffer(PageBuffer&& other) noexcept { Swap(other); }

PageBuffer& PageBuffer::operator=(PageBuffer&& other) noexcept {
  if (this != &other) {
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
    ::munmap(data_, capacity_);
  else
    std::free(data_);
  data_ = nullptr;
  capacity_ = 0;
  mapped_ = false;
}

void PageBuffer::Reserve(std::size_t bytes) {
  if (bytes <= capacity_) return;
  if (bytes < kHugePage) {
    // A mapped block never gets here, as its capacity is at least 2 MiB. If realloc fails, the old
    // block is still owned and intact.
    void* p = std::realloc(data_, bytes);
    if (!p) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    capacity_ = bytes;
    return;
  }
  std::size_t size = RoundUp(bytes, kHugePage);
  if (mapped_) {
    void* p = ::mremap(data_, capacity_, size, MREMAP_MAYMOVE);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<char*>(p);
    capacity_ = size;
    return;
  }
  // Map one huge page more than needed so the block can start on a huge
  // page boundary.
  void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  char* start = reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::size_t>(raw), kHugePage));
  std::size_t before = static_cast<std::size_t>(start - static_cast<char*>(raw));
  // With raw 4 KiB past a boundary, before is 2 MiB less 4 KiB and the tail is 4 KiB. Both ends
  // must go now, because Release unmaps just capacity_ bytes from data_.
  if (before) ::munmap(raw, before);
  if (kHugePage - before) ::munmap(start + size, kHugePage - before);
  AdviseHugePages(start, size);
  if (capacity_) std::memcpy(start, data_, capacity_);
  std::free(data_);
  data_ = start;
  capacity_ = size;
  mapped_ = true;
}

/*
 * Replaces, adopts or grows a shared page buffer; new storage is reserved before the members
 * change, so a failed allocation leaves the old content.
 */
#include "image/Bytes.h"

#include <cstring>
#include <utility>

void Bytes::Reallocate(std::size_t n) {
  auto fresh = std::make_shared<PageBuffer>();
  fresh->Reserve(n);
  buffer_ = std::move(fresh);
  size_ = n;
}

void Bytes::Assign(std::span<const std::uint8_t> bytes) {
  Reallocate(bytes.size());
  if (!bytes.empty()) std::memcpy(data(), bytes.data(), bytes.size());
}

void Bytes::Adopt(PageBuffer&& buffer, std::size_t size) {
  buffer_ = std::make_shared<PageBuffer>(std::move(buffer));
  size_ = size;
}

void Bytes::Extend(std::size_t n, std::uint8_t fill) {
  if (n <= size_) return;
  // A count of one means no view holds the buffer, so growing in place disturbs no listing.
  if (!buffer_ || buffer_.use_count() != 1) {
    auto fresh = std::make_shared<PageBuffer>();
    fresh->Reserve(n);
    if (size_) std::memcpy(fresh->Data(), buffer_->Data(), size_);
    buffer_ = std::move(fresh);
  } else {
    buffer_->Reserve(n);
  }
  std::memset(data() + size_, fill, n - size_);
  size_ = n;
}

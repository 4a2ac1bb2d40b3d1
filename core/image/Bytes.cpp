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

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The checksums a firmware image carries for its bootloader: CRCs and
// plain sums over a run of bytes.
struct ChecksumRow {
  std::string_view name;  // lower case, without the order suffix
  unsigned bytes;         // its width
  // The checksum of n bytes. `n` is a multiple of `multiple`.
  std::uint32_t (*compute)(const std::uint8_t* data, std::size_t n);
  std::size_t multiple = 1;  // the STM32 unit reads whole 32-bit words
};

std::span<const ChecksumRow> Checksums();
// By name, in any case; null when there is none.
const ChecksumRow* FindChecksum(std::string_view name);

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "image/ImageFacts.h"

// The checksums a firmware image carries for its bootloader: CRCs and
// plain sums over a run of bytes.
struct ChecksumRow {
  std::string_view name = {};  // lower case, without the order suffix
  unsigned bytes = 0;          // its width
  // The checksum of n bytes. `n` is a multiple of `multiple`.
  std::uint32_t (*compute)(const std::uint8_t* data, std::size_t n) = nullptr;
  std::size_t multiple = 1;  // the STM32 unit reads whole 32-bit words
  // The same fed in pieces: the state before any byte, n more bytes (a
  // multiple of `multiple`), the value of a state.
  std::uint64_t start = 0;
  std::uint64_t (*feed)(std::uint64_t state, const std::uint8_t* data, std::size_t n) = nullptr;
  std::uint32_t (*finish)(std::uint64_t state) = nullptr;
  // n bytes of one value, where the checksum has a way faster than feeding
  // them; null: fed.
  std::uint64_t (*feedFill)(std::uint64_t state, std::uint8_t byte, std::uint64_t n) = nullptr;
  // Its value over "123456789" (its first whole words where it reads
  // words), as catalogues of checksums give it; a row without one is
  // refused by the tests.
  std::optional<std::uint32_t> check = std::nullopt;
};

// A checksum over pieces: a sparse image's runs, and its gaps as the fill
// byte without holding them.
class ChecksumStream {
 public:
  explicit ChecksumStream(const ChecksumRow& row) : row_(row), state_(row.start) {}
  void Feed(const std::uint8_t* data, std::size_t n);
  void FeedFill(std::uint8_t byte, std::uint64_t n);
  std::uint32_t Value() const { return row_.finish(state_); }

 private:
  const ChecksumRow& row_;
  std::uint64_t state_;
  // The start of a word the pieces have not yet completed.
  std::uint8_t pending_[8] = {};
  std::size_t pendingSize_ = 0;
};

// The program's checksums, in the order the help names them; CRC-32
// (zlib's, as a file's own CRC) is the first.
std::span<const ChecksumRow> StandardChecksums();

// The checksum of the image's addresses [first, end): its bytes, a sparse
// image's gaps as the fill byte. `held`: the bytes' count.
std::uint32_t ChecksumOver(const ChecksumRow& row, const std::uint8_t* bytes, std::uint64_t held, const ImageFacts& facts,
                           std::uint64_t first, std::uint64_t end);

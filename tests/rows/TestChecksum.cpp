// A test-only checksum, "zxor8": the bytes XORed together.

#include <cstddef>
#include <cstdint>

#include "base/Rows.h"
#include "image/Checksums.h"

namespace {

// Folds the bytes into the state it is handed, so data fed in pieces ends at the same value as in
// one call: from 0, 0x12 then 0x30 gives 0x22. No bytes leave it unchanged.
std::uint64_t Feed(std::uint64_t state, const std::uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) state ^= data[i];
  return state;
}
std::uint32_t Compute(const std::uint8_t* data, std::size_t n) { return static_cast<std::uint32_t>(Feed(0, data, n)); }
std::uint32_t Finish(std::uint64_t state) { return static_cast<std::uint32_t>(state); }

}  // namespace

TABULATRIX_ROW(ChecksumRow, kTestChecksum, 1000);
const ChecksumRow kTestChecksum{.name = "zxor8", .bytes = 1, .compute = Compute, .feed = Feed, .finish = Finish, .check = 0x31};

#pragma once

#include <cstdint>
#include <cstring>

// Two hexadecimal digits a byte, upper case, for the record writers and
// the word text; inline, as it runs for every byte they write.
struct HexPairs {
  char pairs[512];
  constexpr HexPairs() : pairs() {
    const char* digits = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
      pairs[2 * b] = digits[b >> 4];
      pairs[2 * b + 1] = digits[b & 15];
    }
  }
};
inline constexpr HexPairs kHexPairs;
inline char* PutHexByte(char* p, std::uint8_t b) {
  std::memcpy(p, kHexPairs.pairs + 2 * b, 2);
  return p + 2;
}

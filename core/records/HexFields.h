#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The fields of a record line: two hexadecimal characters a byte, read as
// "$" and the field's characters by the integer rule.
namespace hex {

constexpr std::uint16_t kBad = 0x1000;

// The checksum byte of a record from the sum of the bytes before it, as
// its readers check it and its writers write it: an S-record's is the ones'
// complement of the sum of its count, address and data; an Intel HEX
// record's brings the sum of all its bytes to zero.
constexpr std::uint8_t SrecChecksum(unsigned sum) { return static_cast<std::uint8_t>(~sum); }
constexpr std::uint8_t IhexChecksum(unsigned sum) { return static_cast<std::uint8_t>(0x100 - (sum & 0xFF)); }

constexpr std::array<std::uint16_t, 256> MakeTable() {
  std::array<std::uint16_t, 256> t{};
  for (unsigned c = 0; c < 256; ++c) {
    if (c >= '0' && c <= '9')
      t[c] = static_cast<std::uint16_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      t[c] = static_cast<std::uint16_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      t[c] = static_cast<std::uint16_t>(c - 'A' + 10);
    else
      t[c] = kBad;
  }
  return t;
}
inline constexpr std::array<std::uint16_t, 256> kDigit = MakeTable();

// Two characters; above 0xFF when either is no hexadecimal digit.
inline unsigned Pair(const char* p) {
  return unsigned{kDigit[static_cast<unsigned char>(p[0])]} << 4 | unsigned{kDigit[static_cast<unsigned char>(p[1])]};
}

// The byte at 1-based column `col`: two digits, or the one present where
// the line ends inside the field. Throws the integer rule's ConversionError
// for a field that is no hexadecimal number or lies wholly past the line.
unsigned Field(std::string_view line, std::size_t col);

// The message of that error for the field at 0-based index `index`.
[[noreturn]] void FieldError(std::string_view line, std::size_t index);

// Decodes n bytes from 2n characters; false (out partly written) when one
// of them is no hexadecimal digit.
bool Decode(const char* text, std::size_t n, std::uint8_t* out);

}  // namespace hex

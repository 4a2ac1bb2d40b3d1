#include "image/Checksums.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/System.h"

namespace {

// A CRC by its parameters, a byte at a time through a table of 256.
template <unsigned Width, std::uint32_t Poly, std::uint32_t Init, bool Reflected, std::uint32_t XorOut>
struct Crc {
  static constexpr std::uint32_t kMask = Width == 32 ? 0xFFFFFFFFu : (1u << (Width % 32)) - 1;
  static std::uint32_t Reflect(std::uint32_t v, unsigned bits) {
    std::uint32_t r = 0;
    for (unsigned i = 0; i < bits; ++i) r |= ((v >> i) & 1u) << (bits - 1 - i);
    return r;
  }
  static const std::array<std::uint32_t, 256>& Table() {
    static const std::array<std::uint32_t, 256> table = [] {
      std::array<std::uint32_t, 256> t{};
      for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t c;
        if (Reflected) {
          const std::uint32_t poly = Reflect(Poly, Width);
          c = b;
          for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ poly : c >> 1;
        } else {
          c = b << (Width - 8);
          const std::uint32_t top = 1u << (Width - 1);
          for (int k = 0; k < 8; ++k) c = ((c & top) ? (c << 1) ^ Poly : c << 1) & kMask;
        }
        t[b] = c;
      }
      return t;
    }();
    return table;
  }
  static std::uint32_t Feed(std::uint32_t c, std::uint8_t byte) {
    const auto& t = Table();
    if (Reflected) return (c >> 8) ^ t[(c ^ byte) & 0xFF];
    return ((c << 8) ^ t[((c >> (Width - 8)) ^ byte) & 0xFF]) & kMask;
  }
  static std::uint32_t Compute(const std::uint8_t* data, std::size_t n) {
    std::uint32_t c = Init;
    for (std::size_t i = 0; i < n; ++i) c = Feed(c, data[i]);
    return (c ^ XorOut) & kMask;
  }
};

using Crc32c = Crc<32, 0x1EDC6F41, 0xFFFFFFFF, true, 0xFFFFFFFF>;
using Crc32Mpeg2 = Crc<32, 0x04C11DB7, 0xFFFFFFFF, false, 0>;
using Crc16Xmodem = Crc<16, 0x1021, 0, false, 0>;
using Crc16CcittFalse = Crc<16, 0x1021, 0xFFFF, false, 0>;
using Crc16Modbus = Crc<16, 0x8005, 0xFFFF, true, 0>;

// zlib's CRC-32 takes lengths of an unsigned int: longer runs in parts.
std::uint32_t Crc32Serial(const std::uint8_t* data, std::size_t n) {
  uLong c = crc32(0L, Z_NULL, 0);
  while (n > 0) {
    const auto part = static_cast<uInt>(n > UINT_MAX / 2 ? UINT_MAX / 2 : n);
    c = crc32(c, data, part);
    data += part;
    n -= part;
  }
  return static_cast<std::uint32_t>(c);
}

// A large image's CRC-32 in parts on the cores there are, joined with
// zlib's crc32_combine: the checksum then costs a fraction of reading the
// image. Parts stay below 1 GiB, which zlib's offsets hold everywhere.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t n) {
  constexpr std::size_t kParallelFrom = std::size_t{16} << 20;
  const unsigned cores = std::thread::hardware_concurrency();
  if (n < kParallelFrom || cores < 2) return Crc32Serial(data, n);
  std::size_t parts = std::min<std::size_t>(cores, 8);
  while (n / parts >= (std::size_t{1} << 30)) ++parts;
  const std::size_t each = n / parts;
  std::vector<std::uint32_t> crcs(parts);
  std::vector<std::thread> threads;
  try {
    for (std::size_t i = 1; i < parts; ++i)
      threads.emplace_back([&crcs, data, each, n, parts, i] {
        sys::TakeNoSignals();
        const std::size_t length = i + 1 == parts ? n - i * each : each;
        crcs[i] = Crc32Serial(data + i * each, length);
      });
  } catch (const std::system_error&) {
    // No thread to be had: one pass, once the started ones are done.
    for (std::thread& t : threads) t.join();
    return Crc32Serial(data, n);
  }
  crcs[0] = Crc32Serial(data, each);
  for (std::thread& t : threads) t.join();
  uLong c = crcs[0];
  for (std::size_t i = 1; i < parts; ++i) {
    const std::size_t length = i + 1 == parts ? n - i * each : each;
    c = crc32_combine(c, crcs[i], static_cast<z_off_t>(length));
  }
  return static_cast<std::uint32_t>(c);
}

// The STM32 CRC unit at its reset values: CRC-32/MPEG-2 of 32-bit words,
// each read little-endian and fed from its top byte.
std::uint32_t Stm32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFF;
  for (std::size_t i = 0; i + 4 <= n; i += 4)
    for (int k = 3; k >= 0; --k) c = Crc32Mpeg2::Feed(c, data[i + static_cast<std::size_t>(k)]);
  return c;
}

template <typename T>
std::uint32_t Sum(const std::uint8_t* data, std::size_t n) {
  std::uint64_t s = 0;
  for (std::size_t i = 0; i < n; ++i) s += data[i];
  return static_cast<T>(s);
}
template <typename T>
std::uint32_t Negated(const std::uint8_t* data, std::size_t n) {
  return static_cast<T>(0u - static_cast<T>(Sum<T>(data, n)));
}

const ChecksumRow kRows[] = {
    {"crc32", 4, Crc32},
    {"crc32c", 4, Crc32c::Compute},
    {"crc32-mpeg2", 4, Crc32Mpeg2::Compute},
    {"stm32", 4, Stm32, 4},
    {"crc16-xmodem", 2, Crc16Xmodem::Compute},
    {"crc16-ccitt-false", 2, Crc16CcittFalse::Compute},
    {"crc16-modbus", 2, Crc16Modbus::Compute},
    {"sum8", 1, Sum<std::uint8_t>},
    {"sum16", 2, Sum<std::uint16_t>},
    {"sum32", 4, Sum<std::uint32_t>},
    {"neg8", 1, Negated<std::uint8_t>},
    {"neg16", 2, Negated<std::uint16_t>},
    {"neg32", 4, Negated<std::uint32_t>},
};

}  // namespace

std::span<const ChecksumRow> Checksums() { return kRows; }

const ChecksumRow* FindChecksum(std::string_view name) {
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const ChecksumRow& row : kRows)
    if (row.name == lower) return &row;
  return nullptr;
}

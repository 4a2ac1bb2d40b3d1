/*
 * Computes CRCs and byte sums over an image, in one call over contiguous bytes or in pieces
 * through a ChecksumStream. A row of kRows pairs a one-shot function with a start state, a feed
 * and a finish that must agree with it. ChecksumOver takes the one-shot path for a dense image;
 * for a sparse one it walks the addresses in order, feeding held runs and filling gaps.
 */
#include "image/Checksums.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/Rows.h"
#include "platform/System.h"

namespace {

// A CRC by its parameters, a byte at a time through a table of 256.
template <unsigned Width, std::uint32_t Poly, std::uint32_t Init, bool Reflected, std::uint32_t XorOut>
struct Crc {
  static constexpr std::uint32_t kInit = Init;
  // The modulo keeps the shift below 32 even for Width 32, where this branch is still compiled;
  // Width 16 gives 0xFFFF.
  static constexpr std::uint32_t kMask = Width == 32 ? 0xFFFFFFFFu : (1u << (Width % 32)) - 1;
  // Mirrors the low bits: Reflect(0x8005, 16) is 0xA001, the form a right-shifting CRC needs for
  // its polynomial.
  static std::uint32_t Reflect(std::uint32_t v, unsigned bits) {
    std::uint32_t r = 0;
    for (unsigned i = 0; i < bits; ++i) r |= ((v >> i) & 1u) << (bits - 1 - i);
    return r;
  }
  static const std::array<std::uint32_t, 256>& Table() {
    // Built once, on first use; the language makes threads that arrive together wait for it.
    static const std::array<std::uint32_t, 256> table = [] {
      std::array<std::uint32_t, 256> t{};
      for (std::uint32_t b = 0; b < 256; ++b) {
        std::uint32_t c;
        if (Reflected) {
          const std::uint32_t poly = Reflect(Poly, Width);
          c = b;
          for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ poly : c >> 1;
        } else {
          // The byte starts at the register's top. For 0x1021 and b = 1, c begins as 0x0100,
          // reaches 0x8000 after seven shifts, and the eighth gives 0x1021 once the mask drops bit
          // 16.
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
  // Returns the raw register, so that another piece can follow; XorOut waits for Finish, as a
  // nonzero one applied here would spoil the next piece.
  static std::uint64_t FeedBytes(std::uint64_t state, const std::uint8_t* data, std::size_t n) {
    auto c = static_cast<std::uint32_t>(state);
    for (std::size_t i = 0; i < n; ++i) c = Feed(c, data[i]);
    return c;
  }
  static std::uint32_t Finish(std::uint64_t state) { return (static_cast<std::uint32_t>(state) ^ XorOut) & kMask; }
};

// The state a CRC starts from.
template <typename C>
constexpr std::uint64_t Init();

using Crc32c = Crc<32, 0x1EDC6F41, 0xFFFFFFFF, true, 0xFFFFFFFF>;
using Crc32Mpeg2 = Crc<32, 0x04C11DB7, 0xFFFFFFFF, false, 0>;
using Crc16Xmodem = Crc<16, 0x1021, 0, false, 0>;
using Crc16CcittFalse = Crc<16, 0x1021, 0xFFFF, false, 0>;
using Crc16Modbus = Crc<16, 0x8005, 0xFFFF, true, 0>;

template <typename C>
constexpr std::uint64_t Init() {
  return C::kInit;
}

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
  // The division rounds down and the last part takes the remainder: 16777221 bytes in 4 parts give
  // three of 4194305 and one of 4194306.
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
  // This thread takes part 0 while the others run; their results may be read only after the joins.
  crcs[0] = Crc32Serial(data, each);
  for (std::thread& t : threads) t.join();
  uLong c = crcs[0];
  for (std::size_t i = 1; i < parts; ++i) {
    // Parts join in address order, and crc32_combine needs the length of the second one, hence the
    // same formula as in the thread.
    const std::size_t length = i + 1 == parts ? n - i * each : each;
    c = crc32_combine(c, crcs[i], static_cast<z_off_t>(length));
  }
  return static_cast<std::uint32_t>(c);
}

// zlib applies its inversions inside each crc32 call, so the state is already a finished CRC: it
// starts at 0 and Same can end it.
std::uint64_t Crc32Feed(std::uint64_t state, const std::uint8_t* data, std::size_t n) {
  uLong c = static_cast<uLong>(state);
  while (n > 0) {
    const auto part = static_cast<uInt>(n > UINT_MAX / 2 ? UINT_MAX / 2 : n);
    c = crc32(c, data, part);
    data += part;
    n -= part;
  }
  return c;
}

// n bytes of one value in a time that grows with log n: the CRCs of
// blocks of 2^k times 64 KiB, joined by zlib's crc32_combine. No length
// passes 1 GiB, which zlib's offsets hold on every system (a 32-bit long
// on Windows).
std::uint64_t Crc32Fill(std::uint64_t state, std::uint8_t byte, std::uint64_t n) {
  constexpr std::size_t kBlock = 1 << 16;
  constexpr unsigned kLevels = 15;  // up to kBlock << 14: 1 GiB
  std::vector<std::uint8_t> block(kBlock, byte);
  uLong powers[kLevels];
  powers[0] = crc32(0L, block.data(), kBlock);
  // Joining a run's CRC with itself doubles the run: powers[1] covers 128 KiB, powers[2] 256 KiB.
  for (unsigned k = 1; k < kLevels; ++k)
    powers[k] = crc32_combine(powers[k - 1], powers[k - 1], static_cast<z_off_t>(kBlock << (k - 1)));
  uLong c = static_cast<uLong>(state);
  constexpr std::uint64_t kMost = std::uint64_t{kBlock} << (kLevels - 1);
  for (; n >= kMost; n -= kMost) c = crc32_combine(c, powers[kLevels - 1], static_cast<z_off_t>(kMost));
  // n is now below 1 GiB, so each size is needed at most once. For n = 200000, k = 1 takes 131072,
  // k = 0 takes 65536, and the last 3392 bytes are read from the block.
  for (unsigned k = kLevels; k-- > 0;)
    if (n >= std::uint64_t{kBlock} << k) {
      c = crc32_combine(c, powers[k], static_cast<z_off_t>(kBlock << k));
      n -= std::uint64_t{kBlock} << k;
    }
  return crc32(c, block.data(), static_cast<uInt>(n));
}

std::uint32_t Same(std::uint64_t state) { return static_cast<std::uint32_t>(state); }

// The STM32 CRC unit at its reset values: CRC-32/MPEG-2 of 32-bit words,
// each read little-endian and fed from its top byte.
std::uint32_t Stm32(const std::uint8_t* data, std::size_t n) {
  std::uint32_t c = 0xFFFFFFFF;
  // A tail shorter than a word is left out. The text "12345678" is fed as 4, 3, 2, 1, 8, 7, 6, 5.
  for (std::size_t i = 0; i + 4 <= n; i += 4)
    for (int k = 3; k >= 0; --k) c = Crc32Mpeg2::Feed(c, data[i + static_cast<std::size_t>(k)]);
  return c;
}

std::uint64_t Stm32Feed(std::uint64_t state, const std::uint8_t* data, std::size_t n) {
  auto c = static_cast<std::uint32_t>(state);
  for (std::size_t i = 0; i + 4 <= n; i += 4)
    for (int k = 3; k >= 0; --k) c = Crc32Mpeg2::Feed(c, data[i + static_cast<std::size_t>(k)]);
  return c;
}

std::uint64_t SumFeed(std::uint64_t state, const std::uint8_t* data, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) state += data[i];
  return state;
}
// Wrapping modulo 2^64 leaves the low bits right, and the finish functions keep at most 32 of
// them.
std::uint64_t SumFill(std::uint64_t state, std::uint8_t byte, std::uint64_t n) { return state + std::uint64_t{byte} * n; }
template <typename T>
std::uint32_t SumFinish(std::uint64_t state) {
  return static_cast<T>(state);
}
// The two's complement, so the byte sum plus this value is 0 in T's width: for "123456789", 0xDD +
// 0x23 = 0x100, whose low byte is 0.
template <typename T>
std::uint32_t NegatedFinish(std::uint64_t state) {
  return static_cast<T>(0u - static_cast<T>(state));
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

// Compute must equal Finish over FeedBytes from Init. The null makes ChecksumStream feed a gap's
// bytes in blocks.
template <typename C>
constexpr ChecksumRow CrcRow(std::string_view name, unsigned bytes, std::uint32_t check) {
  return {name, bytes, C::Compute, 1, Init<C>(), C::FeedBytes, C::Finish, nullptr, check};
}

const ChecksumRow kRows[] = {
    {"crc32", 4, Crc32, 1, 0, Crc32Feed, Same, Crc32Fill, 0xCBF43926},
    CrcRow<Crc32c>("crc32c", 4, 0xE3069283),
    CrcRow<Crc32Mpeg2>("crc32-mpeg2", 4, 0x0376E6E7),
    {"stm32", 4, Stm32, 4, 0xFFFFFFFF, Stm32Feed, Same, nullptr, 0xFEFC54F9},
    CrcRow<Crc16Xmodem>("crc16-xmodem", 2, 0x31C3),
    CrcRow<Crc16CcittFalse>("crc16-ccitt-false", 2, 0x29B1),
    CrcRow<Crc16Modbus>("crc16-modbus", 2, 0x4B37),
    {"sum8", 1, Sum<std::uint8_t>, 1, 0, SumFeed, SumFinish<std::uint8_t>, SumFill, 0xDD},
    {"sum16", 2, Sum<std::uint16_t>, 1, 0, SumFeed, SumFinish<std::uint16_t>, SumFill, 0x01DD},
    {"sum32", 4, Sum<std::uint32_t>, 1, 0, SumFeed, SumFinish<std::uint32_t>, SumFill, 0x1DD},
    {"neg8", 1, Negated<std::uint8_t>, 1, 0, SumFeed, NegatedFinish<std::uint8_t>, SumFill, 0x23},
    {"neg16", 2, Negated<std::uint16_t>, 1, 0, SumFeed, NegatedFinish<std::uint16_t>, SumFill, 0xFE23},
    {"neg32", 4, Negated<std::uint32_t>, 1, 0, SumFeed, NegatedFinish<std::uint32_t>, SumFill, 0xFFFFFE23},
};

}  // namespace

TABULATRIX_ROW_LIST(ChecksumRow, StandardChecksums, 10) { return kRows; }

// Feeds only whole units of `multiple` and keeps the rest in pending_, whose 8 bytes bound that
// unit. With a multiple of 4, pieces of 3 and 6 bytes go thus: 3 wait, 1 completes the word, 4 are
// fed directly, 1 waits. Bytes still waiting do not enter Value().
void ChecksumStream::Feed(const std::uint8_t* data, std::size_t n) {
  const std::size_t m = row_.multiple;
  if (pendingSize_) {
    const std::size_t take = std::min(n, m - pendingSize_);
    std::copy(data, data + take, pending_ + pendingSize_);
    pendingSize_ += take;
    data += take;
    n -= take;
    if (pendingSize_ < m) return;
    state_ = row_.feed(state_, pending_, m);
    pendingSize_ = 0;
  }
  const std::size_t whole = n - n % m;
  if (whole) state_ = row_.feed(state_, data, whole);
  std::copy(data + whole, data + n, pending_);
  pendingSize_ = n - whole;
}

void ChecksumStream::FeedFill(std::uint8_t byte, std::uint64_t n) {
  // The shortcut goes straight to the state, so no bytes may be waiting: they would otherwise be
  // counted after the fill, out of order.
  if (row_.feedFill && pendingSize_ == 0) {
    state_ = row_.feedFill(state_, byte, n);
    return;
  }
  std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min<std::uint64_t>(n, 1 << 16)), byte);
  while (n) {
    const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(n, block.size()));
    Feed(block.data(), part);
    n -= part;
  }
}

std::uint32_t ChecksumOver(const ChecksumRow& row, const std::uint8_t* bytes, std::uint64_t held, const ImageFacts& facts,
                           std::uint64_t first, std::uint64_t end) {
  // A dense image is one contiguous run, so first and end must lie within the held bytes.
  if (!facts.Sparse()) return row.compute(bytes + (first - facts.address), static_cast<std::size_t>(end - first));
  ChecksumStream sum(row);
  std::uint64_t at = first;
  while (at < end) {
    if (const std::optional<Held> h = HeldAt(facts, held, at)) {
      const std::uint64_t n = std::min(h->count, end - at);
      sum.Feed(bytes + h->offset, static_cast<std::size_t>(n));
      at += n;
      continue;
    }
    // A gap, up to the next run.
    auto next = std::upper_bound(facts.segments.begin(), facts.segments.end(), at,
                                 [](std::uint64_t a, const Segment& seg) { return a < seg.first; });
    // The next run starts above `at`, so a gap step always advances. With runs 0x00-0x0F and
    // 0x20-0x2F, at = 0x10 fills 16 bytes and goes on at 0x20; past the last run the fill reaches
    // end.
    const std::uint64_t upTo = next == facts.segments.end() ? end : std::min<std::uint64_t>(end, next->first);
    sum.FeedFill(facts.fill, upTo - at);
    at = upTo;
  }
  return sum.Value();
}

#include <gtest/gtest.h>

#include <string>

#include "image/Checksums.h"
#include "session/Catalog.h"

namespace {

struct CheckValue {
  const char* name;
  std::uint32_t value;
};

// The catalogue's check values over "123456789"; the sums' by hand (0x1DD
// is the sum of the nine digits).
class Checksum : public testing::TestWithParam<CheckValue> {};

TEST_P(Checksum, GivesItsCheckValue) {
  const std::string digits = "123456789";
  const ChecksumRow* row = Catalog::Standard().FindChecksum(GetParam().name);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->compute(reinterpret_cast<const std::uint8_t*>(digits.data()), digits.size()), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(
    CheckValues, Checksum,
    testing::Values(CheckValue{"crc32", 0xCBF43926}, CheckValue{"CRC32C", 0xE3069283},
                    CheckValue{"crc32-mpeg2", 0x0376E6E7}, CheckValue{"crc16-xmodem", 0x31C3},
                    CheckValue{"crc16-ccitt-false", 0x29B1}, CheckValue{"crc16-modbus", 0x4B37},
                    CheckValue{"sum8", 0xDD}, CheckValue{"sum16", 0x01DD}, CheckValue{"sum32", 0x1DD},
                    CheckValue{"neg8", 0x23}, CheckValue{"neg16", 0xFE23}, CheckValue{"neg32", 0xFFFFFE23}));

// Every row of the catalogue carries its check value, and gives it.
TEST(Checksums, EveryRowHasItsCheckValue) {
  const std::string digits = "123456789";
  for (const ChecksumRow* row : Catalog::Standard().Checksums()) {
    ASSERT_TRUE(row->check) << row->name << " has no check value";
    const std::size_t n = digits.size() - digits.size() % row->multiple;
    EXPECT_EQ(row->compute(reinterpret_cast<const std::uint8_t*>(digits.data()), n), *row->check) << row->name;
  }
}

// The STM32 unit reads words: "12345678" is two of them, little-endian.
TEST(Checksums, Stm32ReadsLittleEndianWords) {
  const std::string eight = "12345678";
  const ChecksumRow* row = Catalog::Standard().FindChecksum("stm32");
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->multiple, 4u);
  EXPECT_EQ(row->compute(reinterpret_cast<const std::uint8_t*>(eight.data()), 8), 0xFEFC54F9u);
}

// The last byte of a run changes every checksum; a name no row has is none.
TEST(Checksums, EveryByteValueCounts) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  for (const ChecksumRow* row : Catalog::Standard().Checksums()) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(all.data());
    std::string changed = all;
    changed[255] = '\0';
    EXPECT_NE(row->compute(data, 256), row->compute(reinterpret_cast<const std::uint8_t*>(changed.data()), 256))
        << row->name;
  }
  EXPECT_EQ(Catalog::Standard().FindChecksum("crc64"), nullptr);
}

}  // namespace

namespace {

// CRC-32 a byte at a time, the textbook way, as the oracle.
std::uint32_t TextbookCrc32(const std::vector<std::uint8_t>& data) {
  std::uint32_t table[256];
  for (std::uint32_t b = 0; b < 256; ++b) {
    std::uint32_t c = b;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    table[b] = c;
  }
  std::uint32_t c = 0xFFFFFFFF;
  for (std::uint8_t b : data) c = (c >> 8) ^ table[(c ^ b) & 0xFF];
  return c ^ 0xFFFFFFFF;
}

// A large run is checked in parts on several threads, then joined: the
// value is the one a single pass gives.
TEST(Checksums, LargeRunsGiveOnePassValue) {
  std::vector<std::uint8_t> run((std::size_t{40} << 20) + 13);
  std::uint32_t x = 1;
  for (std::uint8_t& b : run) b = static_cast<std::uint8_t>((x = x * 1103515245 + 12345) >> 24);
  EXPECT_EQ(Catalog::Standard().FindChecksum("crc32")->compute(run.data(), run.size()), TextbookCrc32(run));
}

}  // namespace

// Fed in pieces of any size, runs of one byte among them (a sparse image's
// gaps), every checksum gives what it gives over the bytes whole.
TEST(Checksums, PiecesGiveTheWholeValue) {
  std::vector<std::uint8_t> bytes;
  std::vector<std::pair<std::size_t, std::size_t>> pieces;  // start, size; size 0: a fill run follows
  const std::size_t sizes[] = {3, 1, 70000, 5, 131072 + 7, 2, 16, 4};
  std::uint32_t seed = 7;
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    const std::size_t at = bytes.size();
    for (std::size_t k = 0; k < sizes[i]; ++k) {
      seed = seed * 1103515245 + 12345;
      bytes.push_back(i % 2 ? 0xA5 : static_cast<std::uint8_t>(seed >> 16));
    }
    pieces.emplace_back(at, sizes[i]);
  }
  for (const ChecksumRow* each : Catalog::Standard().Checksums()) {
    const ChecksumRow& row = *each;
    const std::size_t n = bytes.size() - bytes.size() % row.multiple;
    ChecksumStream sum(row);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      auto [at, size] = pieces[i];
      if (at >= n) break;
      size = std::min(size, n - at);
      if (i % 2)
        sum.FeedFill(0xA5, size);
      else
        sum.Feed(bytes.data() + at, size);
    }
    EXPECT_EQ(sum.Value(), row.compute(bytes.data(), n)) << row.name;
  }
}

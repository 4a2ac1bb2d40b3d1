/*
 * Checks that LoadBinFile copies a file byte for byte into the state's image. Success returns true
 * and adds no output line; failure returns false, adds one error line and leaves the image as it
 * was. The tests write their files to a temporary directory or read a data file.
 */
#include <gtest/gtest.h>

#include "CoreHarness.h"
#include "loaders/Loaders.h"
#include "base/Errors.h"
#include "TestSupport.h"

namespace {

std::string Pattern(std::size_t n) {
  std::string s(n, '\0');
  // Adding i / 256 sets neighbouring 2048-byte blocks apart: byte 0 is 0, byte 2048 is 8. Without
  // it, blocks swapped or read twice would go unseen.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
  return s;
}

std::string ImageText(const State& state) {
  return {reinterpret_cast<const char*>(state.ByteImage.data()), state.ByteImage.size()};
}

class BinLoaderSizes : public testing::TestWithParam<std::size_t> {};

TEST_P(BinLoaderSizes, CopiesEveryByteInOrder) {
  TempDir dir;
  std::string bytes = Pattern(GetParam());
  WriteFile(dir.Path("in.bin"), bytes);
  State state;
  EXPECT_TRUE(LoadBinFile(state, dir.Path("in.bin")));
  EXPECT_EQ(ImageText(state), bytes);
  EXPECT_TRUE(state.OutputLines->Empty());
}

INSTANTIATE_TEST_SUITE_P(BlockEdges, BinLoaderSizes, testing::Values(0, 1, 2047, 2048, 2049, 1 << 20, (1 << 20) + 3));

TEST(BinLoader, ControlAndEndOfFileBytesAreData) {
  State state;
  // A read in text mode could stop at 0x1A or turn 0x0D 0x0A into one byte.
  ASSERT_TRUE(LoadBinFile(state, DataFile("nul_ctrlz_bytes.bin")));
  EXPECT_EQ(state.ByteImage.ToVector(), (std::vector<std::uint8_t>{0x00, 0x1A, 0x0D, 0x0A, 0xFF}));
}

TEST(BinLoader, ReadOnlyFileLoads) {
  TempDir dir;
  WriteFile(dir.Path("ro.bin"), "ab");
  std::filesystem::permissions(dir.Path("ro.bin"), std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read |
                                                     std::filesystem::perms::others_read);
  State state;
  EXPECT_TRUE(LoadBinFile(state, dir.Path("ro.bin")));
  EXPECT_EQ(ImageText(state), "ab");
}

TEST(BinLoader, MissingEmptyOrDirectoryNameIsTheErrorLineAndKeepsTheImage) {
  TempDir dir;
  for (std::string name : {std::string(), dir.Path("missing.bin"), dir.Path("")}) {
    State state;
    // Bytes set beforehand show whether a failed load touches the image.
    state.ByteImage.Assign(std::vector<std::uint8_t>{1, 2});
    EXPECT_FALSE(LoadBinFile(state, name)) << name;
    EXPECT_EQ(state.OutputLines->ToVector(), std::vector<std::string>{"Error while Load-Bin-File"});
    EXPECT_EQ(state.ByteImage.ToVector(), (std::vector<std::uint8_t>{1, 2}));
  }
}

}  // namespace

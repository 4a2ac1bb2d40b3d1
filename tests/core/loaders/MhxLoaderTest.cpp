/*
 * Loads S-record text into a byte image and compares the image, the output lines and the thrown
 * errors with what is expected. The inputs are data files or small texts written to a temporary
 * directory, and LoadMhxFile puts the result into the State it is given. Three outcomes are kept
 * apart: true with a filled image, false with one error line and the earlier image kept, and a
 * ConversionError for a field that is not hex. The rules for single records sit in parameter
 * tables, so a further case is one more row.
 */
#include <gtest/gtest.h>

#include "CoreHarness.h"
#include "loaders/Loaders.h"
#include "base/Errors.h"
#include "TestSupport.h"

namespace {

using Image = std::vector<std::uint8_t>;

// The default value is the byte the loader puts into gaps, so Fill(n) stands for an unset stretch
// of n bytes.
std::vector<std::uint8_t> Fill(std::size_t n, std::uint8_t v = 0xFF) { return Image(n, v); }

TEST(MhxLoader, WorkedExampleFillsTheGapAndRendersAsPascal) {
  State state;
  ASSERT_TRUE(LoadMhxFile(state, DataFile("worked_example.mhx")));
  EXPECT_EQ(state.ByteImage.ToVector(), (Image{0xDE, 0xAD, 0xBE, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34}));
  MakePasArray(state, 0, 16);
  EXPECT_EQ(state.OutputLines->ToVector(),
            (std::vector<std::string>{"My_Array : Array[1..10] of byte =", "(",
                                      "$DE, $AD, $BE, $EF, $FF, $FF, $FF, $FF, $12, $34", ");"}));
}

TEST(MhxLoader, S2RecordWithCrLfBreaksAndAnUnreadChecksum) {
  State state;
  ASSERT_TRUE(LoadMhxFile(state, DataFile("s2_crlf.mhx")));
  EXPECT_EQ(state.ByteImage.ToVector(), (Image{0xA1, 0xB2, 0xC3}));
}

// A lone CR does not end a line here, so the records after the first become trailing text of that
// one line and add nothing to the image.
TEST(MhxLoader, CrOnlyBreaksReadAsOneLineSoOnlyTheFirstRecordCounts) {
  State state;
  ASSERT_TRUE(LoadMhxFile(state, DataFile("cr_only_breaks.mhx")));
  EXPECT_EQ(state.ByteImage.ToVector(), (Image{0xDE, 0xAD, 0xBE, 0xEF}));
}

// A field with one character left takes that digit as its whole value: a final A gives 0x0A, not
// 0xA0.
TEST(MhxLoader, FieldCutByTheEndOfTheLastLineIsOneDigit) {
  State state;
  ASSERT_TRUE(LoadMhxFile(state, DataFile("cut_field.mhx")));
  EXPECT_EQ(state.ByteImage.ToVector(), (Image{0x12, 0x0A}));
}

// Record rules on small files written by the test.
struct MhxCase {
  // Becomes the test's name, so it must be unique in its table and hold just letters, digits and
  // underscores.
  const char* what;
  // A std::string rather than a C string, because one row holds NUL bytes; that row passes its
  // length, 28, since construction from the bare literal would stop at the first NUL.
  std::string text;
  Image image;
};

class MhxImages : public testing::TestWithParam<MhxCase> {};

TEST_P(MhxImages, Image) {
  TempDir dir;
  WriteFile(dir.Path("in.mhx"), GetParam().text);
  State state;
  ASSERT_TRUE(LoadMhxFile(state, dir.Path("in.mhx")));
  EXPECT_EQ(state.ByteImage.ToVector(), GetParam().image);
}

Image Concat(Image a, const Image& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The data length is the count less the address bytes and the checksum. In the first row, count 05
// gives 5 - 2 - 1 = 2 bytes at 0x0108 and 07 gives 4 bytes at 0x0100, leaving 0x0104 to 0x0107 as
// four 0xFF. A count of 02 gives -1, which wraps to 255. Records without data still mark their
// address when there are two: 0x0100 and 0x0200 span 256 fill bytes.
INSTANTIATE_TEST_SUITE_P(
    Records, MhxImages,
    testing::Values(
        MhxCase{"unsorted_records_give_the_sorted_image", "S10501081234AB\nS1070100DEADBEEFBF\n",
                {0xDE, 0xAD, 0xBE, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34}},
        MhxCase{"later_record_wins_where_two_overlap", "S1070100DEADBEEF00\nS105010211220\n",
                {0xDE, 0xAD, 0x11, 0x22}},
        MhxCase{"lower_case_hex_digits", "S1050000abCd00\n", {0xAB, 0xCD}},
        MhxCase{"other_records_and_lower_case_s_are_skipped",
                "S0030000FC\ns1050000AAAA00\nS3090000000011223344\nS1040000770\nS5030001FB\nS9030000FC\n", {0x77}},
        MhxCase{"blank_and_leading_space_lines_are_skipped", "\n \nS1040010AA00\n\n", {0xAA}},
        MhxCase{"nul_bytes_outside_records_are_text", std::string("\0S1040000BB00\nS1040000AA00\0\n", 28), {0xAA}},
        MhxCase{"two_records_without_data_span_their_gap", "S1030100FB\nS1030200FB\n", Fill(256)},
        MhxCase{"record_without_data_at_zero_adds_nothing", "S1030000FC\nS1040005AA00\n",
                {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xAA}},
        MhxCase{"last_line_without_a_break_is_read_whole", "S1040000AA00\nS1040002BB", {0xAA, 0xFF, 0xBB}},
        MhxCase{"ctrl_z_at_line_start_ends_the_input", "S1040000AA00\n\x1aS1040002BB00\nS1040004CC00\n", {0xAA}},
        MhxCase{"ctrl_z_inside_a_line_is_text", "S1040000AA00\x1a\nS1040001BB00\n", {0xAA, 0xBB}},
        MhxCase{"lone_cr_is_dropped_from_the_line", "S1040000\rAA00\n", {0xAA}},
        MhxCase{"count_is_not_checked_against_the_line", "S1060000AABBCC\n", {0xAA, 0xBB, 0xCC}},
        MhxCase{"s1_and_s2_mix", "S2050100001100\nS10400FFEE00\n", Concat(Concat({0xEE}, Fill(0xFFFF - 0xFF)), {0x11})},
        MhxCase{"largest_count_reads_252_bytes", "S1FF0000" + std::string(252 * 2, '5') + "00\n", Fill(252, 0x55)},
        MhxCase{"count_below_three_wraps_to_255_bytes", "S1020000" + std::string(255 * 2, 'A') + "\n",
                Fill(255, 0xAA)},
        MhxCase{"s2_largest_count_reads_251_bytes", "S2FF000000" + std::string(251 * 2, '0') + "00\n",
                Fill(251, 0x00)}),
    [](const testing::TestParamInfo<MhxCase>& row) { return std::string(row.param.what); });

class MhxNoImage : public testing::TestWithParam<std::string> {};

TEST_P(MhxNoImage, IsTheErrorLine) {
  TempDir dir;
  WriteFile(dir.Path("in.mhx"), GetParam());
  State state;
  // An image from before the load, so that the last check can tell a failed load that leaves it
  // alone from one that clears it.
  state.ByteImage.Assign(Image{9});
  EXPECT_FALSE(LoadMhxFile(state, dir.Path("in.mhx")));
  EXPECT_EQ(state.OutputLines->ToVector(), std::vector<std::string>{"Error while Load-MHX-File"});
  EXPECT_EQ(state.ByteImage.ToVector(), Image{9});
}

// These inputs yield no byte at all: an empty file, records of other types, a Ctrl-Z before the
// first record, a lower-case s, or one record whose count leaves no data. In S204, 4 - 3 address
// bytes - 1 checksum is 0.
INSTANTIATE_TEST_SUITE_P(Files, MhxNoImage,
                         testing::Values("", "S0030000FC\nS9030000FC\n", "S1030100FB\n", "S1030000FC\n",
                                         "S2040000009B\n", "\x1aS1040000AA00\n", "s1040000AA00\n"));

TEST(MhxLoader, MissingEmptyOrDirectoryNameIsTheErrorLine) {
  TempDir dir;
  for (std::string name : {std::string(), dir.Path("missing.mhx"), dir.Path("")}) {
    // A new State for each name, so the single expected line can come from this load alone.
    State state;
    EXPECT_FALSE(LoadMhxFile(state, name)) << name;
    EXPECT_EQ(state.OutputLines->ToVector(), std::vector<std::string>{"Error while Load-MHX-File"});
  }
}

struct BadField {
  const char* what;
  std::string text;
  const char* message;
};

class MhxBadField : public testing::TestWithParam<BadField> {};

TEST_P(MhxBadField, IsTheConversionErrorNamingTheField) {
  TempDir dir;
  WriteFile(dir.Path("in.mhx"), GetParam().text);
  State state;
  EXPECT_THROW_MSG(LoadMhxFile(state, dir.Path("in.mhx")), ConversionError, GetParam().message);
  // A bad field leaves by the exception alone; the error line belongs to loads that return false.
  EXPECT_TRUE(state.OutputLines->Empty());
}

// The message quotes the field after a $, just as it was cut from the line. S107 asks for four
// data bytes but AABB holds two, so the third field is empty and gives '$'. In the last row the
// literal is split after \xC3, since the B that follows would otherwise be read as part of the hex
// escape.
INSTANTIATE_TEST_SUITE_P(
    Fields, MhxBadField,
    testing::Values(BadField{"bad_count", "S1G1000000\n", "'$G1' is not a valid integer value"},
                    BadField{"bad_address", "S1050z0000\n", "'$0z' is not a valid integer value"},
                    BadField{"bad_data", "S1050000AAx100\n", "'$x1' is not a valid integer value"},
                    BadField{"count_beyond_the_line", "S1070000AABB\n", "'$' is not a valid integer value"},
                    BadField{"address_beyond_the_line", "S105\n", "'$' is not a valid integer value"},
                    BadField{"cut_address_field_is_one_bad_digit", "S10500 \n", "'$ ' is not a valid integer value"},
                    BadField{"blank_inside_a_field", "S1 50000\n", "'$ 5' is not a valid integer value"},
                    BadField{"non_ascii_byte_in_a_field", "S1050000A\xC3" "BB00\n",
                             "'$A\xC3' is not a valid integer value"}),
    [](const testing::TestParamInfo<BadField>& row) { return std::string(row.param.what); });

TEST(MhxLoader, LinesLongerThanTheReadBlockAndAtBlockEdges) {
  TempDir dir;
  // A record after a line of 3 MiB, and records straddling every 1 MiB edge.
  std::string text = "S0" + std::string(3 << 20, 'x') + "\nS1040000AA00\n";
  // At 14 bytes a record does not divide 1 MiB, so the edges cut it at different places: those at
  // 4, 5 and 6 MiB fall 2, 6 and 10 bytes into a record. The copies all write 0xBB to address 1,
  // which keeps the image small.
  std::string record = "S1040001BB00\r\n";
  while (text.size() < (3u << 20) * 2) text += record;
  // Count 06 takes three bytes, to addresses 2 to 4; the rest of this 1 MiB line is ignored.
  text += "S1060002" + std::string(1 << 20, 'C') + "\n";
  WriteFile(dir.Path("in.mhx"), text);
  State state;
  ASSERT_TRUE(LoadMhxFile(state, dir.Path("in.mhx")));
  EXPECT_EQ(state.ByteImage.ToVector(), (Image{0xAA, 0xBB, 0xCC, 0xCC, 0xCC}));
}

}  // namespace

// The record inputs and the image switches: S3 and Intel HEX records, the
// checks of -verify, the gap byte and the address window, on small files
// whose lines the tests build with right checksums.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/Errors.h"
#include "CoreHarness.h"
#include "records/LineReader.h"
#include "records/RecordReaders.h"
#include "TestSupport.h"
#include "session/Catalog.h"

namespace {

using Image = std::vector<std::uint8_t>;

std::string Hex2(unsigned v) {
  char b[3];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}

// An S-record line of type 1, 2 or 3 with its count and checksum.
std::string S(int type, std::uint32_t address, const Image& data) {
  const unsigned addressBytes = static_cast<unsigned>(type) + 1;
  const unsigned count = addressBytes + static_cast<unsigned>(data.size()) + 1;
  std::string line = "S" + std::to_string(type) + Hex2(count);
  unsigned sum = count;
  for (unsigned i = addressBytes; i-- > 0;) {
    line += Hex2(address >> (8 * i));
    sum += (address >> (8 * i)) & 0xFF;
  }
  for (std::uint8_t b : data) {
    line += Hex2(b);
    sum += b;
  }
  return line + Hex2(~sum) + "\r\n";
}

// An Intel HEX line with its length and checksum.
std::string I(unsigned type, unsigned offset, const Image& data) {
  std::string line = ":" + Hex2(static_cast<unsigned>(data.size())) + Hex2(offset >> 8) + Hex2(offset) + Hex2(type);
  unsigned sum = static_cast<unsigned>(data.size()) + (offset >> 8) + offset + type;
  for (std::uint8_t b : data) {
    line += Hex2(b);
    sum += b;
  }
  return line + Hex2(0x100 - (sum & 0xFF)) + "\r\n";
}

const std::string kEnd = ":00000001FF\r\n";

struct RecordCase {
  const char* what;
  Args settings;
  std::string text;
  Image image;
};

Args Srec() { return {"-input:srec"}; }
Args Ihex() { return {"-input:IHex"}; }

class RecordImages : public testing::TestWithParam<RecordCase> {};

TEST_P(RecordImages, Image) {
  TempDir dir;
  WriteFile(dir.Path("in.rec"), GetParam().text);
  State state;
  SetSwitches(state, GetParam().settings);
  ASSERT_TRUE(LoadMhxFile(state, dir.Path("in.rec"))) << state.OutputLines->ToVector().back();
  EXPECT_EQ(state.ByteImage.ToVector(), GetParam().image);

  // The format's reader alone, on the text in memory, gives the same.
  const ImageOptions options = ParseRecordOptions(Catalog::Standard(), state.Switches);
  LineReader reader(GetParam().text);
  ImageBuilder builder(options);
  const ScanResult scan = ReadRecords(reader, options, builder);
  EXPECT_FALSE(scan.failure);
  PageBuffer image;
  std::uint64_t size = 0;
  ASSERT_EQ(builder.Build(image, size), ImageBuilder::Outcome::Built);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(image.Data());
  EXPECT_EQ(Image(bytes, bytes + size), GetParam().image);
}

// What a load knows besides the bytes: the ranges records set (the rest are
// gaps), the start address of a start record, each input's share.
TEST(RecordFacts, DataRangesStartAndTheInputsShare) {
  struct FactsCase {
    Args settings;
    std::string text;
    std::vector<AddressRange> data;
    std::optional<std::uint32_t> start;
    std::uint64_t records;
  };
  for (const FactsCase& c : std::vector<FactsCase>{
           // Records out of order, overlapping and across a small gap.
           {{}, S(1, 0x110, {1, 2}) + S(1, 0x100, {3, 4, 5, 6}) + S(1, 0x102, {7, 8, 9}) + "S9030100FB\n",
            {{0x100, 0x104}, {0x110, 0x111}}, 0x100, 3},
           {Srec(), S(3, 0x08000000, {1}) + "S70508000004EE\n", {{0x08000000, 0x08000000}}, 0x08000004, 1},
           // The window crops what the records set.
           {Args{"-range:0x101,0x120"}, S(1, 0x100, {3, 4, 5, 6}), {{0x101, 0x103}}, std::nullopt, 1},
           {Ihex(), I(4, 0, {0x08, 0x00}) + I(0, 0x10, {0xAA, 0xBB}) + I(5, 0, {0x08, 0, 0x01, 0x01}) + kEnd,
            {{0x08000010, 0x08000011}}, 0x08000101, 1},
           {Ihex(), I(0, 0, {1}) + I(3, 0, {0x10, 0x00, 0x00, 0x20}) + kEnd, {{0, 0}}, 0x10020, 1},
       }) {
    TempDir dir;
    WriteFile(dir.Path("in.rec"), c.text);
    State state;
    SetSwitches(state, c.settings);
    ASSERT_TRUE(LoadMhxFile(state, dir.Path("in.rec"))) << c.text;
    EXPECT_EQ(state.Facts.data, c.data) << c.text;
    EXPECT_EQ(state.Facts.start, c.start) << c.text;
    ASSERT_EQ(state.Facts.inputs.size(), 1u);
    EXPECT_EQ(state.Facts.inputs[0].records, c.records);
    std::uint64_t bytes = 0;
    for (const AddressRange& r : c.data) bytes += r.Size();
    EXPECT_EQ(state.Facts.inputs[0].dataBytes, bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RecordImages,
    testing::Values(
        RecordCase{"s3_at_a_32_bit_address", Srec(), S(3, 0x08000000, {1, 2, 3}) + "S70508000000F2\r\n", {1, 2, 3}},
        RecordCase{"s2_and_s3_mixed", Srec(), S(2, 0x10, {0xAA}) + S(3, 0x12, {0xBB}), {0xAA, 0xFF, 0xBB}},
        RecordCase{"s3_skipped_without_the_switch", Args{}, S(2, 0x10, {0xAA}) + S(3, 0x12, {0xBB}), {0xAA}},
        RecordCase{"s3_bytes_past_the_top_are_dropped", Srec(), S(3, 0xFFFFFFFE, {1, 2, 3, 4}), {1, 2}},
        RecordCase{"a_record_without_data_touches_no_address", Srec(), S(3, 0, {}) + S(1, 0x10, {7}), {7}},
        // The gap between the last two records is filled, but not where the
        // first one lies.
        RecordCase{"gap_fill_leaves_an_earlier_record", Args{},
                   S(1, 0x10, {0xA, 0xB}) + S(1, 0x08, {1}) + S(1, 0x12, {2}),
                   {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xA, 0xB, 2}},
        RecordCase{"later_records_win", Srec(), S(3, 0x100, {1, 2, 3, 4}) + S(1, 0x101, {9, 9}), {1, 9, 9, 4}},
        RecordCase{"ihex_linear_base", Ihex(), I(4, 0, {0x08, 0x00}) + I(0, 0x10, {0xDE, 0xAD}) + kEnd, {0xDE, 0xAD}},
        // Base 0x10000 from an 02 record: the data runs on past its segment
        // into the 04 record's base 0x20000, which replaces it.
        RecordCase{"ihex_segment_then_linear_base", Ihex(),
                   I(2, 0, {0x10, 0x00}) + I(0, 0xFFFE, {1, 2, 3, 4}) + I(4, 0, {0x00, 0x02}) + I(0, 0x0002, {5}) +
                       kEnd,
                   {1, 2, 3, 4, 5}},
        RecordCase{"ihex_end_record_ends_the_input", Ihex(), I(0, 0, {1}) + kEnd + I(0, 1, {2}), {1}},
        RecordCase{"ihex_start_addresses_and_other_lines_skipped", Ihex(),
                   "; made by hand\r\n" + I(3, 0, {0, 0, 0, 0}) + I(0, 0, {1}) + I(5, 0, {0, 0, 0, 0}) + kEnd, {1}},
        RecordCase{"ihex_bytes_past_the_top_are_dropped", Ihex(), I(4, 0, {0xFF, 0xFF}) + I(0, 0xFFFE, {1, 2, 3}),
                   {1, 2}},
        RecordCase{"ihex_lf_breaks_and_lower_case", Ihex(), ":0200000012ab41\n", {0x12, 0xAB}},
        RecordCase{"fill_byte_in_the_gaps", Args{"-fill:0"}, S(1, 0x100, {1}) + S(1, 0x103, {2}), {1, 0, 0, 2}},
        RecordCase{"window_cuts_a_record_in_two", Args{"-range:0x102, 0x105"}, S(1, 0x100, {1, 2, 3, 4}),
                   {3, 4, 0xFF, 0xFF}},
        RecordCase{"window_without_data_is_all_fill", Args{"-fill:$5A", "-range:0x1000,0x1002"},
                   S(1, 0x100, {1}), {0x5A, 0x5A, 0x5A}},
        RecordCase{"window_at_the_top_of_the_address_space",
                   Args{"-input:srec", "-range:0xFFFFFFFC,0xFFFFFFFF"}, S(3, 0xFFFFFFFE, {1, 2, 3}),
                   {0xFF, 0xFF, 1, 2}},
        RecordCase{"good_records_pass_the_checks", Args{"-input:srec", "-verify"},
                   "S00600004844521B\r\n" + S(3, 0x20, {1, 2}) + S(1, 0x22, {3}) + "S9030000FC\r\n", {1, 2, 3}},
        RecordCase{"good_ihex_passes_the_checks", Args{"-input:ihex", "-verify"},
                   I(4, 0, {0, 1}) + I(0, 0, {1, 2}) + kEnd, {1, 2}},
        RecordCase{"bad_checksum_is_used_without_the_checks", Srec(), "S3060000000011FF\r\n", {0x11}},
        // A record one checksum short, then a line of one character: two
        // lines, whatever the count says. The Ctrl-Z line still ends the
        // input.
        RecordCase{"record_short_of_its_checksum_then_ctrl_z", Args{},
                   "S00600004844521B\nS1050000AABB\n\x1a\nS1050010CCDD00\n", {0xAA, 0xBB}},
        RecordCase{"ihex_record_short_of_its_checksum_then_ctrl_z", Ihex(),
                   ":0200000012AB41\n:0200020034CD\n\x1a\n:01001000EE01\n", {0x12, 0xAB, 0x34, 0xCD}},
        // Bases and other lines between data records, which take the base
        // in force.
        RecordCase{"ihex_lines_between_data_records", Ihex(),
                   I(0, 0, {1, 2}) + "junk\n" + I(2, 0, {0, 1}) + I(0, 0, {3}) + I(0, 1, {4}) + I(2, 0, {0, 0}) +
                       I(0, 2, {5}),
                   {1, 2, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 3, 4}},
        RecordCase{"record_short_of_its_checksum_then_ctrl_z_crlf", Args{},
                   "S00600004844521B\nS1050000AABB\n\x1a\r\nS1050010CCDD00\n", {0xAA, 0xBB}}),
    [](const testing::TestParamInfo<RecordCase>& c) { return std::string(c.param.what); });

// Loads that fail with the loader's line and one saying why.
struct FailureCase {
  const char* what;
  Args settings;
  std::string text;
  std::vector<std::string> lines;
};

class RecordFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(RecordFailures, Lines) {
  TempDir dir;
  WriteFile(dir.Path("in.rec"), GetParam().text);
  State state;
  SetSwitches(state, GetParam().settings);
  ASSERT_FALSE(LoadMhxFile(state, dir.Path("in.rec")));
  EXPECT_EQ(state.OutputLines->ToVector(), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RecordFailures,
    testing::Values(
        FailureCase{"unknown_ihex_type", Ihex(), I(0, 0, {1}) + ":00000006FA\r\n",
                    {"Error while Load-MHX-File", "Line 2: 0x06 is not a record type of Intel HEX."}},
        FailureCase{"bad_checksum", Args{"-input:srec", "-verify"}, S(1, 0, {1}) + "S3060000000011FF\r\n",
                    {"Error while Load-MHX-File", "Line 2: the checksum is 0xFF, the record's bytes give 0xE8."}},
        FailureCase{"count_not_the_line_s", Args{"-verify"}, "S10500001100\r\n",
                    {"Error while Load-MHX-File", "Line 1: the count 0x05 does not match the line's length of 12 characters."}},
        FailureCase{"ihex_length_not_the_line_s", Args{"-input:ihex", "-verify"}, ":0200000001FD\r\n",
                    {"Error while Load-MHX-File", "Line 1: the length 0x02 does not match the line's length of 13 characters."}},
        FailureCase{"ihex_bad_checksum", Args{"-input:ihex", "-verify"}, ":0100000001FF\n",
                    {"Error while Load-MHX-File", "Line 1: the checksum is 0xFF, the record's bytes give 0xFE."}},
        // The first bad record is named, and the file's others count for
        // nothing.
        FailureCase{"first_bad_record_named", Args{"-verify"}, S(1, 0, {1}) + "S104000101FF\nS104000201FF\n",
                    {"Error while Load-MHX-File", "Line 2: the checksum is 0xFF, the record's bytes give 0xF9."}},
        // Records that carry no data are checked too: a damaged file is one
        // to refuse.
        FailureCase{"start_address_record_checked", Args{"-input:ihex", "-verify"}, I(0, 0, {1}) + ":0400000500000000F0\r\n" + kEnd,
                    {"Error while Load-MHX-File", "Line 2: the checksum is 0xF0, the record's bytes give 0xF7."}},
        FailureCase{"termination_record_checked", Args{"-verify"}, S(1, 0, {1}) + "S9030000FF\r\n",
                    {"Error while Load-MHX-File", "Line 2: the checksum is 0xFF, the record's bytes give 0xFC."}},
        FailureCase{"count_without_room_for_the_address", Args{"-verify"}, S(1, 0, {1}) + "S1020000\r\n",
                    {"Error while Load-MHX-File",
                     "Line 2: the count 0x02 leaves no room for an address of 2 bytes and the checksum."}},
        FailureCase{"no_data_record", Srec(), "S00600004844521B\r\n" + S(3, 0x10, {}),
                    {"Error while Load-MHX-File"}}),
    [](const testing::TestParamInfo<FailureCase>& c) { return std::string(c.param.what); });

TEST(RecordFaults, AHeaderFaultAnywhereComesBeforeADataFault) {
  // A file read for its extent, then for its bytes, meets the bad address
  // of line 3 before the bad data of line 1.
  TempDir dir;
  WriteFile(dir.Path("in.mhx"), "S1050100ZZ1100\nS1040200AA00\nS104QQ00AA00\n");
  State state;
  EXPECT_THROW_MSG(LoadMhxFile(state, dir.Path("in.mhx")), ConversionError, "'$QQ' is not a valid integer value");
  WriteFile(dir.Path("in.mhx"), "S1050100ZZ1100\nS1040200AA00\n");
  EXPECT_THROW_MSG(LoadMhxFile(state, dir.Path("in.mhx")), ConversionError, "'$ZZ' is not a valid integer value");
  // Under a window that starts after the record, too.
  state.Switches.Set(kRangeSwitch.text, "1,1");
  EXPECT_THROW_MSG(LoadMhxFile(state, dir.Path("in.mhx")), ConversionError, "'$ZZ' is not a valid integer value");
  state.Switches = SwitchTexts();
  // A bad data field before a bad record: the field's error.
  state.Switches.Set(kVerifySwitch.text, "");
  WriteFile(dir.Path("in.mhx"), "S1050100ZZ1100\nS104020101FF\n");
  EXPECT_THROW_MSG(LoadMhxFile(state, dir.Path("in.mhx")), ConversionError, "'$ZZ' is not a valid integer value");
  // A record -verify refuses below the window: its line.
  state.Switches.Set(kRangeSwitch.text, "0x300,0x300");
  WriteFile(dir.Path("in.mhx"), "S1050000112200\n");
  EXPECT_FALSE(LoadMhxFile(state, dir.Path("in.mhx")));
  EXPECT_EQ(state.OutputLines->ToVector().back(), "Line 1: the checksum is 0x00, the record's bytes give 0xC7.");
}

// A line break where a record's checksum would be ends the line: the fault
// after it is named by its own line.
TEST(RecordFaults, ABreakInAShortRecordCountsAsALine) {
  TempDir dir;
  for (const char* text : {"S00600004844521B\r\nS1050000AABB\r\n\r\nS1050002ZZDD00\r\n",
                           "S00600004844521B\nS1050000AABB\nX\nS1050002ZZDD00\n"}) {
    WriteFile(dir.Path("in.s19"), text);
    State state;
    try {
      LoadMhxFile(state, dir.Path("in.s19"));
      ADD_FAILURE() << "no error";
    } catch (const ConversionError& e) {
      EXPECT_EQ(FailureOf(e).Place(), dir.Path("in.s19") + ":4");
    }
  }
}

TEST(RecordFaults, CarriageReturnsInsideARecordAreDropped) {
  // The default reading: the CR of a CR LF ends the line; any other CR
  // belongs to no field.
  TempDir dir;
  for (const Args& settings : {Args{"-verify"}, Args{}}) {
    WriteFile(dir.Path("in.mhx"), "S\r104\r0000\rAA51\r\r\n");
    State state;
    SetSwitches(state, settings);
    ASSERT_TRUE(LoadMhxFile(state, dir.Path("in.mhx")));
    EXPECT_EQ(state.ByteImage.ToVector(), Image{0xAA});
  }
  // A line that ends at a CR last in the reader's block: the LF of its CR
  // LF in the next block makes no line, so later lines keep their numbers,
  // with and without the reading ahead of a large file.
  for (std::size_t junk : {std::size_t{(1 << 20) - 1}, std::size_t{(1 << 20) + (64 << 10) - 1}}) {
    std::string text = std::string(junk, 'j') + "\r\n:0100000001FE\r\n:0100010700F7\r\n";
    if (junk > (1 << 20)) text += std::string(4 << 20, '\n');
    WriteFile(dir.Path("long.hex"), text);
    State state;
    SetSwitches(state, Args{"-input:ihex"});
    EXPECT_FALSE(LoadMhxFile(state, dir.Path("long.hex")));
    EXPECT_EQ(state.OutputLines->ToVector().back(), "Line 3: 0x07 is not a record type of Intel HEX.") << junk;
  }
  // The added formats read lines as the record tools do: a CR alone ends
  // one, also last in a block of the reader.
  for (const char* format : {"srec", "ihex"}) {
    const bool srec = std::string_view(format) == "srec";
    std::string text = srec ? "S104000001FA\rS104000102F8\r\nS104000203F6" : ":0100000001FE\r:0100010002FC\r\n:0100020003FA\r";
    for (bool large : {false, true}) {
      if (large) text = std::string((1 << 20) - (srec ? 13 : 14), '\n') + text;
      WriteFile(dir.Path("in.rec"), text);
      State state;
      SetSwitches(state, Args{std::string("-input:") + format, "-verify"});
      ASSERT_TRUE(LoadMhxFile(state, dir.Path("in.rec"))) << format;
      EXPECT_EQ(state.ByteImage.ToVector(), (Image{0x01, 0x02, 0x03})) << format << large;
    }
  }
}

// A large file is read ahead on a second thread: the lines, their numbers
// and lengths are those of a file read in turn, across blocks, for lines
// longer than the room kept for a line's end and than the whole buffer,
// with CR LF and lone CRs; a read error comes out of Next all the same.
TEST(LineReading, AheadGivesTheLinesOfAReadInTurn) {
  std::string text;
  for (int i = 0; text.size() < (5 << 20); ++i) {
    text += std::string(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
    text += i % 3 == 0 ? "\r\n" : i % 7 == 0 ? "\rx\n" : "\n";
    // Longer than a read: across a block end, past the room for a line's end.
    if (i == 40000) text += std::string(400 << 10, 'L') + "\n";
  }
  text += std::string(1536 << 10, 'M') + "\r\nlast";  // longer than the buffer, then no break
  struct Seen {
    std::string line;
    std::uint64_t number;
    std::size_t length;
    bool operator==(const Seen&) const = default;
  };
  auto lines = [&text](bool ahead) {
    std::size_t at = 0;
    // Uneven reads, as a pipe or a busy disk gives them.
    LineReader reader(
        [&text, &at](char* buffer, std::size_t n) {
          const std::size_t got = std::min({n, text.size() - at, std::size_t{300001}});
          std::memcpy(buffer, text.data() + at, got);
          at += got;
          return got;
        },
        text.size(), ahead);
    std::vector<Seen> seen;
    std::string_view line;
    while (reader.Next(line))
      seen.push_back({std::string(line.substr(0, 64)), reader.LineNumber(), reader.FullLength(line)});
    return seen;
  };
  const std::vector<Seen> inTurn = lines(false);
  ASSERT_GT(inTurn.size(), 90000u);
  EXPECT_EQ(inTurn.back().line, "last");
  EXPECT_TRUE(lines(true) == inTurn);

  for (bool ahead : {false, true}) {
    std::size_t calls = 0;
    LineReader failing(
        [&calls](char* buffer, std::size_t n) -> std::size_t {
          if (++calls == 4) throw InOutError(5, "in.rec");
          std::memset(buffer, '\n', n);
          return n;
        },
        8 << 20, ahead);
    std::string_view line;
    EXPECT_THROW(
        while (failing.Next(line)) {}, InOutError);
  }
}

// A record file large enough to be read ahead, its data records taken the
// short way: the image, and a fault far into the file named by its line.
TEST(RecordFaults, ALargeFileGivesItsImageAndItsFaultsLine) {
  TempDir dir;
  std::string text = "S00600004844521B\r\n";
  Image image;
  for (std::uint32_t a = 0; a < (3u << 20); a += 32) {
    Image data(32);
    for (std::size_t k = 0; k < data.size(); ++k) data[k] = static_cast<std::uint8_t>(a * 7 + k);
    text += S(2, a, data);
    image.insert(image.end(), data.begin(), data.end());
  }
  ASSERT_GT(text.size(), 4u << 20);
  WriteFile(dir.Path("big.s28"), text);
  State state;
  ASSERT_TRUE(LoadMhxFile(state, dir.Path("big.s28")));
  EXPECT_TRUE(state.ByteImage.ToVector() == image);

  // A digit gone bad in line 90000: the field, and under -verify the
  // record, named by that line.
  std::size_t line = text.find('\n') + 1;
  for (int i = 2; i < 90000; ++i) line = text.find('\n', line) + 1;
  const char digit = text[line + 20];
  text[line + 20] = 'G';
  WriteFile(dir.Path("big.s28"), text);
  try {
    LoadMhxFile(state, dir.Path("big.s28"));
    ADD_FAILURE() << "no error";
  } catch (const ConversionError& e) {
    EXPECT_EQ(e.Message(), "'$G" + text.substr(line + 21, 1) + "' is not a valid integer value");
    EXPECT_EQ(FailureOf(e).Place(), dir.Path("big.s28") + ":90000");
  }
  text[line + 20] = digit == '0' ? '1' : '0';
  WriteFile(dir.Path("big.s28"), text);
  state.Switches.Set(kVerifySwitch.text, "");
  ASSERT_FALSE(LoadMhxFile(state, dir.Path("big.s28")));
  EXPECT_TRUE(state.OutputLines->ToVector().back().starts_with("Line 90000: the checksum is ")) << state.OutputLines->ToVector().back();
}

TEST(RecordSwitches, ValuesAreCheckedWhenTheCommandRuns) {
  struct SettingCase {
    Args settings;
    std::string message;
  };
  for (const SettingCase& c : std::vector<SettingCase>{
           {Args{"-input:coff"}, "'coff' is not an input format; -input: takes mhx, srec, ihex, elf, uf2, titxt or bin"},
           {Args{"-fill:256"}, "-fill: takes 0 to 255, not 256"},
           {Args{"-fill:-1"}, "-fill: takes 0 to 255, not -1"},
           {Args{"-fill:ff"}, "'ff' is not a valid integer value"},
           {Args{"-range:0x100"}, "'0x100' is no address window; -range: takes FIRST,LAST"},
           {Args{"-range:0x200,0x100"}, "-range: FIRST 0x200 lies above LAST 0x100"},
           {Args{"-range:-1,5"}, "-range: takes addresses from 0 to 0xFFFFFFFF, not -1"},
           {Args{"-range:0,4294967295"}, "'4294967295' is not a valid integer value"},
       }) {
    State state;
    SetSwitches(state, c.settings);
    // Before the input is looked at: the file need not exist.
    EXPECT_THROW_MSG(LoadMhxFile(state, "missing.mhx"), ConversionError, c.message);
  }
}

}  // namespace

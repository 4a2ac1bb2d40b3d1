#include <gtest/gtest.h>

#include <cstdio>

#include "CoreHarness.h"
#include "TestSupport.h"
#include "base/Errors.h"
#include "loaders/Loaders.h"
#include "session/Catalog.h"

namespace {

using Image = std::vector<std::uint8_t>;

// An S1 record of `data` at `address`.
std::string S1(unsigned address, const std::string& data) {
  unsigned sum = static_cast<unsigned>(data.size()) + 3 + (address >> 8) + (address & 0xFF);
  char head[16];
  std::snprintf(head, sizeof head, "S1%02X%04X", static_cast<unsigned>(data.size() + 3), address);
  std::string line = head;
  for (unsigned char c : data) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", c);
    line += pair;
    sum += c;
  }
  char check[3];
  std::snprintf(check, sizeof check, "%02X", ~sum & 0xFF);
  return line + check + "\n";
}

// The inputs of one command: -file:'s, as -input: reads it, then -merge:'s.
struct Inputs {
  explicit Inputs(std::string input) { switches.Set(kInputSwitch.text, std::move(input)); }
  Inputs& Merge(const std::string& place, const std::string& name) {
    switches.Add(kMergeSwitch.text, place + "," + dir->Path(name));
    return *this;
  }
  Inputs& Set(const SwitchRow& row, std::string value = "") {
    switches.Set(row.text, std::move(value));
    return *this;
  }
  Loaded Load(const std::string& first) const {
    const ImageOptions records = ParseRecordOptions(Catalog::Standard(), switches);
    return LoadImage(ParseLoadRequest(Catalog::Standard(), dir->Path(first), switches, records));
  }
  SwitchTexts switches;
  TempDir* dir = nullptr;
};

struct ImageLoader : testing::Test {
  ImageLoader() {
    WriteFile(dir.Path("abcd.bin"), "ABCD");
    WriteFile(dir.Path("cd.bin"), "CD");
    WriteFile(dir.Path("xyz.bin"), "xyz");
    WriteFile(dir.Path("empty.bin"), "");
    WriteFile(dir.Path("256.bin"), std::string(256, 'q'));
    // Data at 0x10, the program starting at 0x12.
    WriteFile(dir.Path("start.s19"), S1(0x10, "st") + "S9030012EA\n");
  }
  Inputs With(std::string input) {
    Inputs inputs(std::move(input));
    inputs.dir = &dir;
    return inputs;
  }
  static Image Bytes(const Loaded& loaded) { return loaded.bytes.ToVector(); }
  static Image Of(const std::string& text) { return Image(text.begin(), text.end()); }
  TempDir dir;
};

// Inputs that touch are one range; bytes that two inputs set alike are one.
TEST_F(ImageLoader, TouchingAndEqualInputsJoin) {
  Loaded touching = With("bin@0x100").Merge("bin@0x104", "cd.bin").Load("abcd.bin");
  ASSERT_FALSE(touching.failure);
  EXPECT_EQ(Bytes(touching), Of("ABCDCD"));
  EXPECT_EQ(touching.facts.address, 0x100u);
  EXPECT_EQ(touching.facts.data, (std::vector<AddressRange>{{0x100, 0x105}}));
  ASSERT_EQ(touching.facts.inputs.size(), 2u);
  EXPECT_EQ(touching.facts.inputs[1].Range(), (AddressRange{0x104, 0x105}));
  EXPECT_EQ(touching.facts.inputs[1].format, "bin");
  Loaded equal = With("bin@0x100").Merge("bin@0x102", "cd.bin").Load("abcd.bin");
  ASSERT_FALSE(equal.failure);
  EXPECT_EQ(Bytes(equal), Of("ABCD"));
}

// Different bytes at one address are refused, naming both files and the
// run of addresses where they differ, wherever they lie; -overlap:later lets
// the later input win.
TEST_F(ImageLoader, DifferentBytesAreRefusedUnlessTheLaterWins) {
  for (const char* window : {"", "0x200,0x2FF"}) {
    Inputs inputs = With("bin@0x100").Merge("bin@0x102", "xyz.bin");
    if (*window) inputs.Set(kRangeSwitch, window);
    Loaded refused = inputs.Load("abcd.bin");
    EXPECT_TRUE(refused.failure);
    const std::string line = dir.Path("abcd.bin") + " and " + dir.Path("xyz.bin") +
                             " write different bytes at 0x00000102-0x00000103.";
    EXPECT_EQ(ShownOf(refused).lines, (std::vector<std::string>{"Error while Load-MHX-File", line}));
    EXPECT_EQ(ShownOf(refused).said, std::vector<std::string>{line});
  }
  Loaded later = With("bin@0x100").Merge("bin@0x102", "xyz.bin").Set(kOverlapSwitch, "LATER").Load("abcd.bin");
  ASSERT_FALSE(later.failure);
  EXPECT_EQ(Bytes(later), Of("ABxyz"));
  // Three inputs: the third is checked against what the second left.
  Loaded third = With("bin@0x100")
                     .Merge("bin@0x102", "xyz.bin")
                     .Merge("bin@0x103", "cd.bin")
                     .Set(kOverlapSwitch, "later")
                     .Load("abcd.bin");
  ASSERT_FALSE(third.failure);
  EXPECT_EQ(Bytes(third), Of("ABxCD"));
}

// A move keeps every address within 0 to 0xFFFFFFFF: an input that would
// leave it is refused, one that ends at the top is taken.
TEST_F(ImageLoader, MovesStayWithinTheAddressSpace) {
  Loaded top = With("bin@0xFFFFFF00").Load("256.bin");
  ASSERT_FALSE(top.failure);
  EXPECT_EQ(top.facts.address, 0xFFFFFF00u);
  Loaded past = With("bin@0xFFFFFF01").Load("256.bin");
  EXPECT_TRUE(past.failure);
  EXPECT_EQ(ShownOf(past).said,
            std::vector<std::string>{dir.Path("256.bin") + " moved up by 0xFFFFFF01 would reach past 0xFFFFFFFF."});
  Loaded down = With("srec@-0x10").Load("start.s19");
  ASSERT_FALSE(down.failure);
  EXPECT_EQ(down.facts.address, 0u);
  EXPECT_EQ(down.facts.start, 2u);
  Loaded below = With("srec@-0x11").Load("start.s19");
  EXPECT_TRUE(below.failure);
  EXPECT_EQ(ShownOf(below).said,
            std::vector<std::string>{dir.Path("start.s19") + " moved down by 0x11 would lie below address 0."});
}

// An Intel HEX 03 start moves as CS:IP within the megabyte; past it the
// segment start is gone and only the linear start is left, said.
TEST_F(ImageLoader, MovedSegmentStart) {
  WriteFile(dir.Path("i3.hex"), ":0400000301002345B0\n:0100000001FE\n:00000001FF\n");
  struct Moved {
    const char* input;
    std::optional<std::uint32_t> start, segmentStart;
    std::size_t notes;
  };
  for (const Moved& c : {Moved{"ihex", 0x3345, 0x01002345, 0}, Moved{"ihex@0x10000", 0x13345, 0x10003345, 0},
                         Moved{"ihex@0x100000", 0x103345, std::nullopt, 1}}) {
    Loaded moved = With(c.input).Load("i3.hex");
    ASSERT_FALSE(moved.failure) << c.input;
    EXPECT_EQ(moved.facts.start, c.start) << c.input;
    EXPECT_EQ(moved.facts.segmentStart, c.segmentStart) << c.input;
    EXPECT_EQ(moved.notes.lines.size(), c.notes) << c.input;
  }
}

// The start address is the first input's that has one, moved with it; the
// window crops and fills the merged image.
TEST_F(ImageLoader, StartOfOneInputOfSeveralAndTheWindow) {
  Loaded merged = With("bin@0x2000").Merge("srec@0x1000", "start.s19").Set(kRangeSwitch, "0x1010,0x2001").Set(kFillSwitch, "0").Load("abcd.bin");
  ASSERT_FALSE(merged.failure);
  EXPECT_EQ(merged.facts.start, 0x1012u);
  EXPECT_TRUE(merged.facts.whole);
  Image want(0x2001 - 0x1010 + 1, 0);
  want[0] = 's';
  want[1] = 't';
  want[want.size() - 2] = 'A';
  want[want.size() - 1] = 'B';
  EXPECT_EQ(Bytes(merged), want);
  EXPECT_EQ(merged.facts.data, (std::vector<AddressRange>{{0x1010, 0x1011}, {0x2000, 0x2001}}));
}

// An S-record end record at 0, which every file without an entry point
// has, names no start: it moves down with its input and leaves the start to
// an input that has one.
TEST_F(ImageLoader, EndRecordAtZeroIsNoStart) {
  WriteFile(dir.Path("nostart.s19"), S1(0x8000, "ns") + "S9030000FC\n");
  Loaded down = With("srec@-0x1000").Load("nostart.s19");
  ASSERT_FALSE(down.failure);
  EXPECT_FALSE(down.facts.start);
  Loaded merged = With("srec").Merge("srec", "start.s19").Load("nostart.s19");
  ASSERT_FALSE(merged.failure);
  EXPECT_EQ(merged.facts.start, 0x12u);
}

// Failures fail as a record command's do, naming the input of several that
// failed: a missing one, one without data, and inputs that hold no byte at
// all; -verify with nothing but raw bytes is a mistake in the call.
TEST_F(ImageLoader, FailuresOfTheInputs) {
  Loaded missing = With("bin").Merge("srec", "none.s19").Load("abcd.bin");
  EXPECT_TRUE(missing.failure);
  EXPECT_EQ(ShownOf(missing).lines, std::vector<std::string>{"Error while Load-MHX-File"});
  ASSERT_EQ(ShownOf(missing).said.size(), 1u);
  EXPECT_NE(ShownOf(missing).said[0].find("none.s19"), std::string::npos);
  Loaded empty = With("bin@0x100").Merge("bin", "empty.bin").Load("empty.bin");
  EXPECT_TRUE(empty.failure);
  EXPECT_EQ(ShownOf(empty).lines, std::vector<std::string>{"Error while Load-MHX-File"});
  EXPECT_EQ(ShownOf(empty).said, std::vector<std::string>{"No input holds data."});
  Loaded noData = With("bin").Merge("ihex", "start.s19").Load("abcd.bin");
  EXPECT_TRUE(noData.failure);
  // Read as another format's: which one reads it.
  EXPECT_EQ(ShownOf(noData).said,
            std::vector<std::string>{dir.Path("start.s19") + " holds S-records; -input:srec reads them."});
  EXPECT_THROW(With("bin").Set(kVerifySwitch).Load("abcd.bin"), ConversionError);
  EXPECT_NO_THROW(With("bin").Merge("srec", "start.s19").Set(kVerifySwitch).Load("abcd.bin"));
}

struct BadValue {
  const char* input;
  const char* merge;
  const char* message;
};

// Values are checked before any input is read.
class ImageLoaderValues : public testing::TestWithParam<BadValue> {};

TEST_P(ImageLoaderValues, RefusedInOneLine) {
  SwitchTexts switches;
  switches.Set(kInputSwitch.text, GetParam().input);
  if (*GetParam().merge) switches.Add(kMergeSwitch.text, GetParam().merge);
  try {
    ParseLoadRequest(Catalog::Standard(), "missing.bin", switches, ParseRecordOptions(Catalog::Standard(), switches));
    ADD_FAILURE() << "no error";
  } catch (const ConversionError& e) {
    EXPECT_EQ(e.Message(), GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Values, ImageLoaderValues,
    testing::Values(BadValue{"coff@0x100", "", "'coff' is not an input format; -input: takes mhx, srec, ihex, elf, uf2, titxt or bin"},
                    BadValue{"bin@-", "", "'' is not a valid integer value"},
                    BadValue{"bin@-0x80000000x", "", "'0x80000000x' is not a valid integer value"},
                    BadValue{"bin", "bin@0x10", "'bin@0x10' names no file; -merge: takes FORMAT[@ADDRESS],NAME"},
                    BadValue{"bin", "app.o", "'app.o': its name's ending names no format; -merge: takes FORMAT[@ADDRESS],NAME"},
                    BadValue{"bin", "ihex@0x10", "'ihex@0x10' names no file; -merge: takes FORMAT[@ADDRESS],NAME"}));

// A -merge: value that names no format is a name whose ending says it; one
// that begins with a format's name is FORMAT,NAME.
TEST(ImageLoaderNames, MergeTakesTheFormatFromTheName) {
  SwitchTexts switches;
  for (const char* value : {"app.HEX", "boot.s19", "raw.bin", "hex,a.hex", "ihex,x.bin"}) switches.Add(kMergeSwitch.text, value);
  const LoadRequest request = ParseLoadRequest(Catalog::Standard(), "a.bin", switches, ParseRecordOptions(Catalog::Standard(), switches));
  ASSERT_EQ(request.inputs.size(), 6u);
  const std::vector<std::pair<std::string, const FormatRow*>> want{
      {"app.HEX", &kIhexFormat}, {"boot.s19", &kSrecFormat}, {"raw.bin", nullptr}, {"hex,a.hex", &kIhexFormat}, {"x.bin", &kIhexFormat}};
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(request.inputs[i + 1].name, want[i].first);
    EXPECT_EQ(request.inputs[i + 1].format, want[i].second) << want[i].first;
    EXPECT_EQ(request.inputs[i + 1].move, 0);
  }
}

// Everything after the first comma is the name: names may hold commas and @.
TEST(ImageLoaderNames, MergeNamesHoldCommasAndAt) {
  SwitchTexts switches;
  switches.Add(kMergeSwitch.text, "ihex@0x10,app,v2@x.hex");
  switches.Add(kMergeSwitch.text, "BIN,b.bin");
  const LoadRequest request = ParseLoadRequest(Catalog::Standard(), "a.s19", switches, ParseRecordOptions(Catalog::Standard(), switches));
  ASSERT_EQ(request.inputs.size(), 3u);
  EXPECT_EQ(request.inputs[1].name, "app,v2@x.hex");
  EXPECT_EQ(request.inputs[1].move, 0x10);
  EXPECT_EQ(request.inputs[1].format->name, "ihex");
  EXPECT_EQ(request.inputs[2].name, "b.bin");
  EXPECT_EQ(request.inputs[2].format, nullptr);
}

}  // namespace

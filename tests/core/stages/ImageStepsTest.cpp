/*
 * Checks the steps that edit a loaded image, -put:, -pad: and -swap:, with the -word: values and a
 * checksum laid on top. Each step works in place on the bytes and the facts that describe them, so
 * calls on one TwoRuns build on each other and their order decides the result. Switch texts are
 * parsed first and then applied: a value wrong in itself is refused by the parse alone, one that
 * clashes with the image only with both. Refusals are compared as whole messages, so a change of
 * wording must be made here too.
 */
#include <gtest/gtest.h>

#include "CoreHarness.h"
#include "base/Errors.h"
#include "session/Request.h"
#include "session/SwitchTable.h"
#include "stages/ImageSteps.h"
#include "stages/Stages.h"
#include "session/Catalog.h"

namespace {

using Image = std::vector<std::uint8_t>;
using Ranges = std::vector<AddressRange>;

// "ABCD" at 0x1001 from a.hex and "EF" at 0x1009 from b.bin, the gap
// filled, as a load leaves them.
struct TwoRuns {
  // Ten bytes from 0x1001 to 0x100A, so a byte's index is its address less 0x1001: 'E' at 0x1009
  // is index 8. A range names its last address, not the one after it. The odd start and the gap
  // leave padding, swapping and joining something to do.
  TwoRuns() {
    bytes.Assign(Image{'A', 'B', 'C', 'D', 0xFF, 0xFF, 0xFF, 0xFF, 'E', 'F'});
    facts.address = 0x1001;
    facts.data = {{0x1001, 0x1004}, {0x1009, 0x100A}};
    // Each input keeps its own range beside the image's, and a refused put names the file: a.hex
    // for 0x1004, b.bin for 0x1009.
    facts.inputs = {{"a.hex", "ihex", 1, 4, 0, {{0x1001, 0x1004}}}, {"b.bin", "bin", 0, 2, 0, {{0x1009, 0x100A}}}};
  }
  // Parses and applies one put on top of what earlier calls left. A ConversionError may come from
  // either half, so the test of parse errors calls ParseImageSteps itself.
  void Put(const std::string& text, bool laterWins = false) {
    SwitchTexts switches;
    switches.Add(kPutSwitch.text, text);
    ApplyPut(bytes, facts, ParseImageSteps(switches).puts.at(0), laterWins);
  }
  Bytes bytes;
  ImageFacts facts;
};

// The runs widened to the unit, the image grown at both ends, runs that
// meet joined; a window must lie on the unit already.
TEST(ImageSteps, PadWidensRuns) {
  TwoRuns four;
  // The runs become 0x1000 to 0x1007 and 0x1008 to 0x100B, which meet and join. The result counts
  // the bytes the runs gained, 12 - 6 = 6, not the two by which the image grew; for the page below
  // it is 256 - 6 = 250.
  EXPECT_EQ(WidenRuns(four.bytes, four.facts, 4, "-pad:4"), 6u);
  EXPECT_EQ(four.facts.address, 0x1000u);
  EXPECT_EQ(four.bytes.ToVector(), (Image{0xFF, 'A', 'B', 'C', 'D', 0xFF, 0xFF, 0xFF, 0xFF, 'E', 'F', 0xFF}));
  EXPECT_EQ(four.facts.data, (Ranges{{0x1000, 0x100B}}));
  TwoRuns page;
  // Changed after the gap was filled with 0xFF, so bytes added by the widening (0 at 0x10FF) can
  // be told from the old gap (0xFF at 0x1005).
  page.facts.fill = 0;
  EXPECT_EQ(WidenRuns(page.bytes, page.facts, 256, "-pad:256"), 250u);
  EXPECT_EQ(page.facts.data, (Ranges{{0x1000, 0x10FF}}));
  EXPECT_EQ(page.bytes.size(), 256u);
  EXPECT_EQ(page.bytes[0xFF], 0);
  EXPECT_EQ(page.bytes[5], 0xFF);  // the gap keeps its fill
  TwoRuns window;
  // A fixed window may not grow, so an edge off the unit is an error instead of a reason to widen.
  window.facts.whole = true;
  try {
    WidenRuns(window.bytes, window.facts, 4, "-pad:4");
    ADD_FAILURE();
  } catch (const ConversionError& e) {
    EXPECT_EQ(Named(e), "-pad:4: the image 0x00001001 to 0x0000100A that -range: fixes does not lie on 4-byte boundaries");
  }
}

// Each kind of value at its address, in its byte order; the image grows to
// hold one outside it, and the put becomes data.
TEST(ImageSteps, PutsWriteTheirBytes) {
  struct Case {
    const char* put;
    std::uint32_t address;  // of the image afterwards
    Image bytes;
    Ranges data;
  };
  const Image two{'A', 'B', 'C', 'D', 0xFF, 0xFF, 0xFF, 0xFF, 'E', 'F'};
  // The expected image with `put` laid over it from index `at`, the address less 0x1001. It does
  // not grow, so `at` plus the put's size must stay within ten; rows that grow the image spell it
  // out.
  auto with = [&](std::size_t at, Image put) {
    Image image = two;
    std::copy(put.begin(), put.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    return image;
  };
  // 258 is 0x0102, so big-endian order stores 1, 2. A plain length is the image's 10 bytes;
  // FIRST,LAST counts both ends, so 0x1000 to 0x1FFF gives 0x1000. A text ends in a zero byte:
  // "v1" takes 0x1005 to 0x1007. A put that closes the gap leaves one run, while the put at 0xFFE
  // ends at 0xFFF, and the filler at 0x1000 stays out of the data.
  const Case cases[] = {
      {"u32=0x01020304@0x1005", 0x1001, with(4, {4, 3, 2, 1}), {{0x1001, 0x100A}}},
      {"U16-BE=258@0x1006", 0x1001, with(5, {1, 2}), {{0x1001, 0x1004}, {0x1006, 0x1007}, {0x1009, 0x100A}}},
      {"u8=$7f@0x1007", 0x1001, with(6, {0x7F}), {{0x1001, 0x1004}, {0x1007, 0x1007}, {0x1009, 0x100A}}},
      {"length@0x1005", 0x1001, with(4, {10, 0, 0, 0}), {{0x1001, 0x100A}}},
      {"length-be:0x1000,0x1FFF@0x1005", 0x1001, with(4, {0, 0, 0x10, 0}), {{0x1001, 0x100A}}},
      {"text=v1@0x1005", 0x1001, with(4, {'v', '1', 0}), {{0x1001, 0x1007}, {0x1009, 0x100A}}},
      {"u64=0x1122334455667788@0x100B", 0x1001,
       Image{'A', 'B', 'C', 'D', 0xFF, 0xFF, 0xFF, 0xFF, 'E', 'F', 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11},
       {{0x1001, 0x1004}, {0x1009, 0x1012}}},
      // Same bytes as the input's are no conflict.
      {"u16=0x4241@0x1001", 0x1001, two, {{0x1001, 0x1004}, {0x1009, 0x100A}}},
      {"u16=0xBEEF@0xFFE", 0xFFE, Image{0xEF, 0xBE, 0xFF, 'A', 'B', 'C', 'D', 0xFF, 0xFF, 0xFF, 0xFF, 'E', 'F'},
       {{0xFFE, 0xFFF}, {0x1001, 0x1004}, {0x1009, 0x100A}}},
  };
  for (const Case& c : cases) {
    TwoRuns image;
    image.Put(c.put);
    EXPECT_EQ(image.facts.address, c.address) << c.put;
    EXPECT_EQ(image.bytes.ToVector(), c.bytes) << c.put;
    EXPECT_EQ(image.facts.data, c.data) << c.put;
    // Asserted, not expected, since the next line indexes the list.
    ASSERT_EQ(image.facts.puts.size(), 1u);
    EXPECT_EQ(image.facts.puts[0].given, std::string("-put:") + c.put);
  }
  // The length as the image stands after earlier puts; a later put may win.
  TwoRuns image;
  image.Put("u8=1@0x100F");
  // The put before grew the image to 0x1001 to 0x100F, 15 bytes; the length's own four bytes at
  // 0x1010 are not counted.
  image.Put("length@0x1010");
  EXPECT_EQ(image.facts.puts[1].value, "0x0000000F");
  image.Put("u8=2@0x100F", true);
  EXPECT_EQ(image.bytes[0x100F - 0x1001], 2u);
}

// What a put cannot do, each in one line naming the put.
TEST(ImageSteps, PutRefusals) {
  struct Refused {
    const char* put;
    const char* message;
    // Marks the image as a fixed window before the put; the parse cases below leave it unset.
    bool window = false;
  };
  // The 'E' of the text lands in the gap at 0x1008; it is the closing zero that clashes at 0x1009.
  // The last length is 0xFFFFFFFF + 1, one more than 32 bits hold.
  for (const Refused& c : {
           Refused{"u16=0x1234@0x1004", "-put:u16=0x1234@0x1004 would replace bytes a.hex sets at 0x00001004; "
                                        "-overlap:later lets the put win"},
           Refused{"text=E@0x1008", "-put:text=E@0x1008 would replace bytes b.bin sets at 0x00001009; "
                                    "-overlap:later lets the put win"},
           Refused{"u32=1@0xFFFFFFFE", "-put:u32=1@0xFFFFFFFE: 4 bytes at 0xFFFFFFFE reach past 0xFFFFFFFF"},
           Refused{"u8=1@0x100B", "-put:u8=1@0x100B: 0x0000100B to 0x0000100B lies outside the image 0x00001001 to "
                                  "0x0000100A that -range: fixes", true},
           Refused{"length:0,0xFFFFFFFF@0x1005", "-put:length:0,0xFFFFFFFF@0x1005: the length 4294967296 does not fit 32 bits"},
       }) {
    TwoRuns image;
    image.facts.whole = c.window;
    try {
      image.Put(c.put);
      ADD_FAILURE() << c.put;
    } catch (const ConversionError& e) {
      EXPECT_EQ(Named(e), c.message) << c.put;
    }
  }
  // No image is needed here: the parse refuses each of these. A number past 64 bits is reported as
  // no value, one too wide for a smaller put as not fitting.
  for (const Refused& c : {
           Refused{"u8=256@0", "-put:u8=256@0: 256 does not fit 8 bits"},
           Refused{"u16-be=0x10000@0", "-put:u16-be=0x10000@0: 0x10000 does not fit 16 bits"},
           Refused{"u64=0x10000000000000000@0", "'0x10000000000000000' is no value; -put:u64= takes a number from 0, in "
                                                "decimal or after 0x or $"},
           Refused{"u32=-1@0", "'-1' is no value; -put:u32= takes a number from 0, in decimal or after 0x or $"},
           Refused{"u8-be=1@0", "an 8-bit value has no byte order; -put: takes u8=, not u8-be="},
           Refused{"u32=1", "'u32=1' names no address; -put: takes WHAT@ADDRESS, WHAT u8=, u16=, u32=, u64= (-be after "
                            "the width), length[:FIRST,LAST] or text="},
           Refused{"u24=1@0", "'u24=1' is nothing to put; -put: takes u8=, u16=, u32=, u64= (-be after the width), "
                              "length[:FIRST,LAST] or text="},
           Refused{"length:0x20,0x10@0", "-put:length:0x20,0x10@0: FIRST 0x00000020 lies above LAST 0x00000010"},
           Refused{"u8=1@-4", "-put: takes addresses from 0 to 0xFFFFFFFF, not -4"},
       }) {
    SwitchTexts switches;
    switches.Add(kPutSwitch.text, c.put);
    try {
      ParseImageSteps(switches);
      ADD_FAILURE() << c.put;
    } catch (const ConversionError& e) {
      EXPECT_EQ(Named(e), c.message) << c.put;
    }
  }
  // A text's control characters and backslashes are shown escaped in the
  // tab-separated map.
  TwoRuns shown;
  shown.Put("text=a\tb\\@0x2000");
  EXPECT_EQ(shown.facts.puts[0].value, "a\\x09b\\\\");
  // A text may hold '@': the address follows the last.
  SwitchTexts at;
  at.Add(kPutSwitch.text, "text=a@b@0x10");
  EXPECT_EQ(ParseImageSteps(at).puts.at(0).text, "a@b");
}

// A checksum over a put is refused naming the put, as over an input.
TEST(ImageSteps, ChecksumOverAPut) {
  TwoRuns image;
  image.Put("u32=0@0x100C");
  SwitchTexts switches;
  switches.Set(kChecksumSwitch.text, "crc32@0x100C");
  try {
    ApplyChecksum(image.bytes, image.facts, *ParseChecksum(Catalog::Standard(), switches));
    ADD_FAILURE();
  } catch (const ConversionError& e) {
    EXPECT_EQ(Named(e), "-crc:crc32: the checksum at 0x0000100C would replace bytes -put:u32=0@0x100C sets at "
                           "0x0000100C; -overlap:later lets the checksum win");
  }
  // With -overlap:later the checksum wins.
  ChecksumRequest later = *ParseChecksum(Catalog::Standard(), switches);
  later.laterWins = true;
  ApplyChecksum(image.bytes, image.facts, later);
  // Without -be the checksum is stored low byte first, so the byte at its address holds the low
  // eight bits.
  EXPECT_EQ(image.bytes[0x100C - 0x1001], image.facts.checksum->value & 0xFF);
  // Over padding it is not: the fill is nobody's data.
  TwoRuns padded;
  WidenRuns(padded.bytes, padded.facts, 16, "-pad:16");
  padded.facts.pad = 16;
  switches.Set(kChecksumSwitch.text, "sum8@0x100C");
  ApplyChecksum(padded.bytes, padded.facts, *ParseChecksum(Catalog::Standard(), switches));
  // The sum covers 0x1000 to 0x100B and stops before its own byte: filler, ABCD, four gap bytes,
  // EF, filler. That makes 0x78F, of which sum8 keeps 0x8F.
  EXPECT_EQ(padded.facts.checksum->value, 0xFFu & (0xFF + 'A' + 'B' + 'C' + 'D' + 4 * 0xFF + 'E' + 'F' + 0xFF));
}

// Swapped within each group of every run; a run off the groups refused,
// naming it.
TEST(ImageSteps, Swap) {
  TwoRuns image;
  // Padding comes first because the runs start or end off the groups, as the refusals below show.
  WidenRuns(image.bytes, image.facts, 4, "-pad:4");
  SwapGroups(image.bytes, image.facts, 2);
  EXPECT_EQ(image.bytes.ToVector(), (Image{'A', 0xFF, 'C', 'B', 0xFF, 'D', 0xFF, 0xFF, 'E', 0xFF, 0xFF, 'F'}));
  // Works on the swapped bytes: the first group A FF C B is reversed to B C FF A. Both swaps
  // together exchange the 16-bit halves of the padded group FF A B C.
  SwapGroups(image.bytes, image.facts, 4);
  EXPECT_EQ(image.bytes.ToVector(), (Image{'B', 'C', 0xFF, 'A', 0xFF, 0xFF, 'D', 0xFF, 'F', 0xFF, 0xFF, 'E'}));
  // Off the groups: refused, naming the run and what would mend it.
  struct Off {
    bool window;
    std::uint32_t pad;
    const char* mend;
  };
  for (const Off& c : {Off{false, 0, "; -pad:2 widens it"}, Off{true, 0, ", and the image -range: fixes must lie on them"},
                       Off{false, 4, ": a -put: or the checksum, written after -pad:4, ends it there"}}) {
    TwoRuns off;
    off.facts.whole = c.window;
    // Only the recorded unit is set and the runs stay unwidened, which stands for a run that a
    // later step ended off the groups.
    off.facts.pad = c.pad;
    try {
      SwapGroups(off.bytes, off.facts, 2);
      ADD_FAILURE();
    } catch (const ConversionError& e) {
      // In a window the image counts as one run up to 0x100A; otherwise the first run, up to
      // 0x1004, is named.
      EXPECT_EQ(Named(e), std::string("-swap:2: the run 0x0000100") + (c.window ? "1 to 0x0000100A" : "1 to 0x00001004") +
                                 " does not start and end on 2-byte groups" + c.mend);
    }
  }
}

// -word:, -pad: and -swap: as given, and what they refuse.
TEST(ImageSteps, WordPadAndSwapValues) {
  struct Good {
    const char* text;
    unsigned bytes;
    bool big;
  };
  // The width is given in bits and kept in bytes. Without an order it is little-endian; letter
  // case and blanks around the comma do not matter.
  for (const Good& c : {Good{"32", 4, false}, Good{"16,BE", 2, true}, Good{"64 , le", 8, false}, Good{"8", 1, false}}) {
    SwitchTexts switches;
    switches.Set(kWordSwitch.text, c.text);
    const WordShape words = ParseWords(switches);
    EXPECT_EQ(words.bytes, c.bytes) << c.text;
    EXPECT_EQ(words.bigEndian, c.big) << c.text;
  }
  // "0x20" would be 32, but the width is not read as hexadecimal, and a comma with no order after
  // it is refused too.
  for (const char* text : {"24", "32,xe", "", "0x20", "32,"}) {
    SwitchTexts switches;
    switches.Set(kWordSwitch.text, text);
    try {
      ParseWords(switches);
      ADD_FAILURE() << text;
    } catch (const ConversionError& e) {
      EXPECT_EQ(Named(e), "'" + std::string(text) + "' is no word; -word: takes 16, 32 or 64, then ,le or ,be");
    }
  }
  struct Bad {
    const SwitchRow& row;
    const char* text;
    const char* message;
  };
  // 0x20000000 is a power of two, but twice the limit of 2^28; the message repeats the number as
  // it was typed.
  for (const Bad& c : {Bad{kPadSwitch, "3", "-pad: takes a power of two from 1 to 268435456, not 3"},
                       Bad{kPadSwitch, "0x20000000", "-pad: takes a power of two from 1 to 268435456, not 0x20000000"},
                       Bad{kSwapSwitch, "16", "'16' is no group; -swap: takes 2, 4 or 8"}}) {
    SwitchTexts switches;
    switches.Set(c.row.text, c.text);
    try {
      ParseImageSteps(switches);
      ADD_FAILURE() << c.text;
    } catch (const ConversionError& e) {
      EXPECT_EQ(Named(e), c.message);
    }
  }
}

}  // namespace

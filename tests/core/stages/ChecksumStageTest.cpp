#include <gtest/gtest.h>

#include "CoreHarness.h"
#include "base/Errors.h"
#include "session/Request.h"
#include "session/SwitchTable.h"
#include "stages/Stages.h"
#include "session/Catalog.h"

namespace {

using Image = std::vector<std::uint8_t>;

// "12345678" at 0x1000, as a load leaves it.
struct Loaded8 {
  Loaded8() {
    bytes.Assign(Image{'1', '2', '3', '4', '5', '6', '7', '8'});
    facts.address = 0x1000;
    facts.data = {{0x1000, 0x1007}};
  }
  void Apply(const std::string& crc, bool laterWins = false) {
    SwitchTexts switches;
    switches.Set(kChecksumSwitch.text, crc);
    ChecksumRequest request = *ParseChecksum(Catalog::Standard(), switches);
    request.laterWins = laterWins;
    ApplyChecksum(bytes, facts, request);
  }
  Bytes bytes;
  ImageFacts facts;
};

// Written past the end, the image grows to hold it, the gap filled; the
// checksum covers the gap as the fill byte, and becomes data.
TEST(ChecksumStage, PastTheEndTheImageGrows) {
  Loaded8 image;
  image.facts.fill = 0x00;
  image.Apply("stm32@0x100C");
  EXPECT_EQ(image.bytes.ToVector(), (Image{'1', '2', '3', '4', '5', '6', '7', '8', 0, 0, 0, 0, 0xC8, 0x0D, 0x0A, 0x59}));
  EXPECT_EQ(image.facts.data, (std::vector<AddressRange>{{0x1000, 0x1007}, {0x100C, 0x100F}}));
  ASSERT_TRUE(image.facts.checksum);
  EXPECT_EQ(image.facts.checksum->at, 0x100Cu);
  Loaded8 big;
  big.Apply("stm32-BE@0x1008");
  EXPECT_EQ(big.bytes.ToVector(), (Image{'1', '2', '3', '4', '5', '6', '7', '8', 0xFE, 0xFC, 0x54, 0xF9}));
  EXPECT_EQ(big.facts.data, (std::vector<AddressRange>{{0x1000, 0x100B}}));
}

// Inside the data it replaces what lay there where the later may win,
// covering FIRST up to it.
TEST(ChecksumStage, InsideTheDataFromFirst) {
  Loaded8 image;
  image.Apply("sum8@0x1006,0x1002", true);  // '3' + '4' + '5' + '6' = 0xD2
  EXPECT_EQ(image.bytes.ToVector(), (Image{'1', '2', '3', '4', '5', '6', 0xD2, '8'}));
  EXPECT_EQ(image.facts.checksum->value, 0xD2u);
  Loaded8 reported;
  reported.Apply("crc16-xmodem");
  EXPECT_EQ(reported.bytes.ToVector(), (Image{'1', '2', '3', '4', '5', '6', '7', '8'}));
  EXPECT_FALSE(reported.facts.checksum->at);
}

// What cannot be: a window that does not hold it, words that do not fill
// the run, FIRST outside the image, ADDRESS below FIRST, an 8-bit sum in
// big-endian order, a name no row has.
TEST(ChecksumStage, Refusals) {
  Loaded8 windowed;
  windowed.facts.whole = true;
  EXPECT_THROW(windowed.Apply("crc32@0x1006"), ConversionError);  // 0x1006 to 0x1009
  struct Refused {
    const char* crc;
    const char* message;
  };
  for (const Refused& c : {
           Refused{"stm32@0x1006", "-crc:stm32 reads whole 32-bit words: 0x00001000 up to 0x00001006 is 6 bytes, not a multiple of 4"},
           Refused{"stm32,0x1001", "-crc:stm32 reads whole 32-bit words: 0x00001001 up to 0x00001008 is 7 bytes, not a multiple of 4"},
           Refused{"crc32,0xFFF", "-crc:crc32: FIRST 0x00000FFF lies outside the image, 0x00001000 to 0x00001007"},
           Refused{"crc32,0x3000", "-crc:crc32: FIRST 0x00003000 lies outside the image, 0x00001000 to 0x00001007"},
           // Past the end even where ADDRESS would grow the image to reach it.
           Refused{"crc32@0x3000,0x2000", "-crc:crc32: FIRST 0x00002000 lies outside the image, 0x00001000 to 0x00001007"},
           Refused{"crc32@0x1004,0x1005", "-crc: ADDRESS 0x00001004 lies below FIRST 0x00001005"},
           Refused{"sum8@0xFFF", "-crc:sum8: ADDRESS 0x00000FFF lies below FIRST 0x00001000, the image's first address"},
           Refused{"crc32@0", "-crc:crc32: ADDRESS 0x00000000 lies below FIRST 0x00001000, the image's first address"},
           // Over bytes an input set: refused unless the later wins.
           Refused{"sum8@0x1006,0x1002", "-crc:sum8: the checksum at 0x00001006 would replace bytes an input sets at "
                                         "0x00001006; -overlap:later lets the checksum win"},
       }) {
    Loaded8 image;
    try {
      image.Apply(c.crc);
      ADD_FAILURE() << c.crc;
    } catch (const ConversionError& e) {
      EXPECT_EQ(Named(e), c.message) << c.crc;
    }
    EXPECT_EQ(image.bytes.ToVector(), (Image{'1', '2', '3', '4', '5', '6', '7', '8'})) << c.crc;
  }
  for (const char* crc : {"sum8-be", "neg8-BE", "crc64", "crc32@", "crc32@0x1,x"}) {
    SwitchTexts switches;
    switches.Set(kChecksumSwitch.text, crc);
    EXPECT_THROW(ParseChecksum(Catalog::Standard(), switches), ConversionError) << crc;
  }
}

}  // namespace

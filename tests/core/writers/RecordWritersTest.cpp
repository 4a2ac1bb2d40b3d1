#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Errors.h"
#include "stages/Stages.h"
#include "writers/ImageWriter.h"

namespace {

using Lines = std::vector<std::string>;

// An image of `n` bytes 0x10, 0x11, ... at `first`.
struct Image {
  Image(std::uint32_t first, std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(0x10 + i);
    bytes.Assign(v);
    facts.address = first;
    if (n) facts.data = {{first, static_cast<std::uint32_t>(first + n - 1)}};
  }
  Lines Text(const ImageWriter& writer, std::size_t perRecord, const std::string& file = "img.s19") const {
    RenderRequest request;
    request.perLine = perRecord;
    request.outputFile = file;
    TextLines out;
    Render({nullptr, &writer}, bytes, facts, request, out);
    return out.ToVector();
  }
  Bytes bytes;
  ImageFacts facts;
};

// Records never cross a 64 KiB block; an 04 record opens each block the
// data enters, and none is written for block 0.
TEST(IhexWriter, BlocksStartAndEnd) {
  Image image(0x0800FFF8, 16);
  image.facts.start = 0x08000131;
  EXPECT_EQ(image.Text(kIhexWriter, 16), (Lines{":020000040800F2", ":08FFF800101112131415161765", ":020000040801F1",
                                                 ":0800000018191A1B1C1D1E1F1C", ":0400000508000131BD", ":00000001FF"}));
  // A segment start read from an 03 record is written back as it was.
  image.facts.segmentStart = 0x12340005;
  EXPECT_EQ(image.Text(kIhexWriter, 16)[4], ":0400000312340005AE");
  Image low(0x100, 3);
  EXPECT_EQ(low.Text(kIhexWriter, 16), (Lines{":03010000101112C9", ":00000001FF"}));
}

// The shortest address width that holds the highest address and the start;
// the header names the output file without its folder.
TEST(SrecWriter, WidthCountAndEnd) {
  Image s1(0xFFFC, 4);
  s1.bytes.Assign(std::vector<std::uint8_t>{1, 2, 3, 4});
  EXPECT_EQ(s1.Text(kSrecWriter, 16, "out/img.s19"),
            (Lines{"S00A0000696D672E733139AD", "S107FFFC01020304F3", "S5030001FB", "S9030000FC"}));
  Image s2(0x10000, 1);
  s2.bytes.Assign(std::vector<std::uint8_t>{0xAA});
  EXPECT_EQ(s2.Text(kSrecWriter, 16)[1], "S205010000AA4F");
  EXPECT_EQ(s2.Text(kSrecWriter, 16)[3], "S804000000FB");
  Image s3(0x100, 1);
  s3.bytes.Assign(std::vector<std::uint8_t>{0xAA});
  s3.facts.start = 0x01000000;
  EXPECT_EQ(s3.Text(kSrecWriter, 16)[1], "S30600000100AA4E");
  EXPECT_EQ(s3.Text(kSrecWriter, 16)[3], "S70501000000F9");
}

// S5 counts up to 65,535 data records, S6 above.
TEST(SrecWriter, CountRecordBySize) {
  EXPECT_EQ(Image(0, 65535).Text(kSrecWriter, 1)[65536].substr(0, 4), "S503");
  EXPECT_EQ(Image(0, 65536).Text(kSrecWriter, 1)[65537].substr(0, 10), "S604010000");
}

struct Limit {
  const ImageWriter* writer;
  std::uint32_t first;
  std::size_t most;
};

// A record holds at most what its count byte allows: 255 data bytes in
// Intel HEX, 252, 251, 250 in S1, S2, S3. No more is an error naming the
// limit; 0 means the most.
class RecordLimit : public testing::TestWithParam<Limit> {};

TEST_P(RecordLimit, MostBytesARecord) {
  const Limit& limit = GetParam();
  const Image image(limit.first, 600);
  const Lines most = image.Text(*limit.writer, limit.most);
  const Lines zero = image.Text(*limit.writer, 0);
  EXPECT_EQ(most, zero);
  const std::string& full = most[limit.writer == &kIhexWriter ? 0 : 1];
  // A full record: Intel HEX's count byte says 255; an S-record's 255 counts
  // its address, data and checksum.
  EXPECT_EQ(full.substr(limit.writer == &kIhexWriter ? 1 : 2, 2), "FF");
  RenderRequest request;
  request.perLine = limit.most + 1;
  request.outputFile = "x";
  TextLines out;
  try {
    Render({nullptr, limit.writer}, image.bytes, image.facts, request, out);
    ADD_FAILURE() << "no error";
  } catch (const ConversionError& e) {
    EXPECT_NE(e.Message().find("1 to " + std::to_string(limit.most)), std::string::npos) << e.Message();
  }
}

INSTANTIATE_TEST_SUITE_P(Formats, RecordLimit,
                         testing::Values(Limit{&kIhexWriter, 0x100, 255}, Limit{&kSrecWriter, 0x100, 252},
                                         Limit{&kSrecWriter, 0x10000, 251}, Limit{&kSrecWriter, 0x1000000, 250}));

// Only the data is written, range by range; a window fixes the image, which
// is then written whole, gaps filled.
TEST(RecordWriters, DataRangesOrTheWholeWindow) {
  Image image(0x1000, 32);
  image.facts.data = {{0x1000, 0x1003}, {0x101C, 0x101F}};
  const Lines parts = image.Text(kIhexWriter, 16);
  EXPECT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts[0].substr(0, 9), ":04100000");
  EXPECT_EQ(parts[1].substr(0, 9), ":04101C00");
  image.facts.whole = true;
  const Lines whole = image.Text(kIhexWriter, 16);
  EXPECT_EQ(whole.size(), 3u);
  EXPECT_EQ(whole[0].substr(0, 9), ":10100000");
  EXPECT_EQ(whole[1].substr(0, 9), ":10101000");
}

// The text a record writer shows is the file it stores, byte for byte, in
// CR LF lines, whether it is made on the storing thread (a small text) or
// on worker threads in blocks (many MiB).
TEST(RecordWriters, ShownTextIsTheStoredText) {
  for (const Image& image : {Image(0xFFF0, 40), Image(0x0800FF00, std::size_t{5} << 20)}) {
    RenderRequest request;
    request.perLine = 16;
    request.outputFile = "x.hex";
    TextLines out;
    Render({nullptr, &kIhexWriter}, image.bytes, image.facts, request, out);
    std::string written;
    out.WriteText("\r\n", [&written](std::string_view chunk) { written += chunk; });
    std::string oneByOne;
    oneByOne.reserve(written.size());
    for (std::size_t i = 0; i < out.Count(); ++i) oneByOne.append(out.Line(i)).append("\r\n");
    EXPECT_EQ(written.size(), oneByOne.size());
    EXPECT_TRUE(written == oneByOne);
    EXPECT_EQ(out.TextBytes(2), written.size());
    EXPECT_EQ(out.LineLength(1), out.Line(1).size());
  }
}

// A write that fails part way is reported, the workers stopped.
TEST(RecordWriters, AFailedWriteStopsTheBlocks) {
  Image image(0x0800FF00, std::size_t{5} << 20);
  RenderRequest request;
  request.perLine = 16;
  request.outputFile = "x.hex";
  TextLines out;
  Render({nullptr, &kIhexWriter}, image.bytes, image.facts, request, out);
  std::size_t chunks = 0;
  EXPECT_THROW(out.WriteText("\r\n",
                             [&chunks](std::string_view) {
                               if (++chunks == 3) throw std::runtime_error("disk full");
                             }),
               std::runtime_error);
  EXPECT_EQ(chunks, 3u);
}

}  // namespace

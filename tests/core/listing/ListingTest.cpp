/*
 * Checks that a TextLines holding listings gives the same text whichever way it is asked. Image
 * makes the bytes, AddListing puts an array or preview of them among the lines, and
 * ExpectConsistent compares the streamed text with one joined from single lines. The tests cover
 * edge sizes, very long lines, an image replaced after its listing was made, and listings mixed
 * with plain lines.
 */
#include <gtest/gtest.h>

#include "CoreHarness.h"
#include "loaders/Loaders.h"
#include "TestSupport.h"

namespace {

Bytes Image(const std::string& bytes) {
  Bytes image;
  image.Assign({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  return image;
}

std::string Written(const TextLines& lines, std::string_view lineEnd) {
  std::string text;
  lines.WriteText(lineEnd, [&text](std::string_view chunk) { text += chunk; });
  return text;
}

std::string Joined(const TextLines& lines, std::string_view lineEnd) {
  std::string text;
  for (std::size_t i = 0; i < lines.Count(); ++i) text += lines.Line(i) + std::string(lineEnd);
  return text;
}

// The listing's three views of its text agree: line by line, in chunks,
// and the size foretold.
void ExpectConsistent(const TextLines& lines) {
  for (std::string_view end : {"\r\n", "\n"}) {
    const std::string text = Written(lines, end);
    // A failure prints only the size, since these texts can run to megabytes.
    EXPECT_TRUE(text == Joined(lines, end)) << text.size() << " bytes written";
    EXPECT_EQ(lines.TextBytes(end.size()), text.size());
  }
}

TEST(Listing, LinesStreamAndPartsAgreeAtTheEdges) {
  struct Shape {
    std::size_t n, indent, perLine;
  };
  // Every byte value, and lines of several steps of sixteen values with a
  // part step at the end.
  for (const Shape& s : std::vector<Shape>{
           {0, 2, 4}, {6, 2, 4}, {8, 0, 4}, {9, 3, 1}, {5, 0, 0}, {17, 10, 16}, {256, 0, 16}, {300, 1, 40}, {70, 2, 33}}) {
    std::string bytes;
    // 37 is odd, so 256 steps reach each byte value once; the cast keeps the low byte, as 7 * 37 =
    // 259 gives 3.
    for (std::size_t i = 0; i < s.n; ++i) bytes += static_cast<char>(i * 37);
    Bytes image = Image(bytes);
    for (const ArrayStyle* style : {&ArrayStyle::Pascal(), &ArrayStyle::C(), &ArrayStyle::CLiteral()}) {
      TextLines lines;
      lines.AddListing(Listing::Array(*style, image.View(), "T", s.indent, s.perLine), image.size());
      ExpectConsistent(lines);
      for (std::size_t i = 0; i < lines.Count(); ++i) {
        const std::string line = lines.Line(i);
        ASSERT_EQ(lines.LineLength(i), line.size());
        // LinePart takes an end, substr a count. A part that starts at the line's length is empty,
        // and an end one past it is cut to the line.
        for (std::size_t from = 0; from <= line.size(); ++from)
          for (std::size_t to = from; to <= line.size() + 1; to += 3)
            ASSERT_EQ(lines.LinePart(i, from, to), line.substr(from, to - from)) << i << " " << from << " " << to;
      }
    }
  }
}

TEST(Listing, LinesLongerThanAChunkPassInPieces) {
  // A 3 MB indent and all values on one line of 1.5 MB.
  Bytes image = Image(std::string(250000, '\x5a'));
  TextLines lines;
  lines.AddListing(Listing::Array(ArrayStyle::C(), image.View(), "Big", 3000000, 0), image.size());
  ExpectConsistent(lines);
  EXPECT_EQ(lines.LinePart(2, 2999998, 3000010), "  0x5A, 0x5A");
  // Six characters per value, less the separator missing after the last: 3000000 + 1499998 =
  // 4499998.
  EXPECT_EQ(lines.LongestLine(), 3000000 + 250000 * 6 - 2);
}

TEST(Listing, ShownAfterTheImageIsReplaced) {
  State state;
  state.ByteImage.Assign(std::vector<std::uint8_t>{1, 2, 3});
  MakeCArray(state, 0, 16);
  auto shown = state.OutputLines;
  state.OutputLines = std::make_shared<TextLines>();
  // The lines kept in shown must go on giving 1, 2, 3, not the byte set here.
  state.ByteImage.Assign(std::vector<std::uint8_t>{9});
  EXPECT_EQ(shown->Line(2), "0x01, 0x02, 0x03");
}

TEST(Listing, PlainLinesAndListingsKeepTheirOrder) {
  Bytes image = Image("\x07\x41");
  TextLines lines;
  lines.Add("first");
  lines.AddListing(Listing::Preview(image.View(), 1, 1), image.size());
  lines.Add("last");
  EXPECT_EQ(lines.ToVector(),
            (std::vector<std::string>{"first", " Binary-File[1..2] :", " (", " \x07", " A", " );", "last"}));
  // The preview puts the byte itself in the line, not its digits, and such a line counts as raw;
  // its head line does not.
  EXPECT_TRUE(lines.IsRaw(3));
  EXPECT_FALSE(lines.IsRaw(1));
  EXPECT_FALSE(lines.IsRaw(6));
  ExpectConsistent(lines);
}

}  // namespace

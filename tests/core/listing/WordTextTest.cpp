/*
 * Checks the text WordText makes of bytes taken as words of 2, 4 or 8 bytes. A form sets the
 * width, the byte order and the strings around words and lines; runs pick the bytes, each with an
 * optional head line and a first label. TextLines takes the result through AddSource, and what it
 * writes is compared with fixed texts, with parts asked line by line, and with a text built by
 * snprintf.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "image/Bytes.h"
#include "listing/TextLines.h"
#include "listing/WordText.h"

namespace {

std::string Written(const TextLines& lines, std::size_t first = 0, std::size_t end = SIZE_MAX) {
  std::string text;
  lines.WriteText("\n", [&text](std::string_view chunk) { text.append(chunk); }, first, end);
  return text;
}

// Bytes 0x00, 0x11, 0x22 ...
Bytes Counting(std::size_t n) {
  Bytes bytes;
  std::vector<std::uint8_t> v(n);
  // The cast wraps: byte 15 is 0xFF, byte 16 is 0x10.
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 0x11);
  bytes.Assign(v);
  return bytes;
}

// The text of a few forms: words in both orders, runs with their own head
// line, labels, the last line's own suffix.
TEST(WordText, TheForms) {
  const Bytes bytes = Counting(12);
  struct Case {
    WordText::Form form;
    std::vector<WordText::Run> runs;
    std::size_t indent, perLine;
    std::string text;
  };
  // Bytes 00 11 22 33 give 0x33221100 in the first form and 0011 2233 in the second, whose flag
  // puts the first byte foremost. A perLine of 0 keeps a run on one line. In the third form labels
  // start at 0x0F and count words, so the next lines read 10 and 11.
  const Case cases[] = {
      {{{4, false}, "0x", ", ", "", ",", ""}, {{0, 12, {}, 0}}, 2, 2,
       "  {\n  0x33221100, 0x77665544,\n  0xBBAA9988\n  };\n"},
      {{{2, true}, "", " ", "", "", ""}, {{0, 4, "@0", 0}, {8, 4, "@4", 0}}, 0, 0,
       "{\n@0\n0011 2233\n@4\n8899 AABB\n};\n"},
      {{{4, true}, "", "", "", ";", ";", 2}, {{0, 12, {}, 0x0F}}, 0, 1,
       "{\n0F : 00112233;\n10 : 44556677;\n11 : 8899AABB;\n};\n"},
      {{{8, false}, "$", ", ", ".x ", "", "!"}, {{0, 8, {}, 0}}, 1, 5, " {\n .x $7766554433221100!\n };\n"},
  };
  for (const Case& c : cases) {
    TextLines lines;
    auto text = std::make_shared<WordText>(c.form, bytes.View(), c.runs, c.indent, c.perLine);
    text->SetHead({"{"});
    text->SetTail({"};"});
    lines.AddSource(text);
    EXPECT_EQ(Written(lines), c.text);
  }
}

// The three ways to the same text agree for every line: the whole write,
// the line's length and any part of it, and the bytes counted for any span
// of lines.
TEST(WordText, PartsLengthsAndCountsAgree) {
  const Bytes bytes = Counting(64);
  for (unsigned width : {2u, 4u, 8u})
    for (std::size_t per : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{7}}) {
      const WordText::Form form{{width, width == 4}, "0x", ", ", ".w ", ",", ";", width == 2 ? 3u : 0u};
      // The second run is empty, and bytes 16 to 23 belong to no run. Sizes divide by 8, so each
      // width gets whole words. At width 2 and 7 words per line, the last run's labels read 009,
      // 010 and 017.
      std::vector<WordText::Run> runs{{0, 16, "@a", 0}, {16, 0, "@empty", 0}, {24, 40, {}, 9}};
      WordText text(form, bytes.View(), runs, 3, per);
      text.SetHead({"head"});
      text.SetTail({"tail", ""});
      TextLines lines;
      lines.AddSource(std::make_shared<WordText>(text));
      std::string whole;
      for (std::size_t i = 0; i < text.Count(); ++i) {
        std::string line;
        text.AppendPart(i, 0, SIZE_MAX, line);
        ASSERT_EQ(line.size(), text.LineLength(i)) << width << " " << per << " " << i;
        EXPECT_LE(line.size(), text.Longest());
        for (std::size_t from = 0; from <= line.size(); from += 5) {
          std::string part;
          text.AppendPart(i, from, from + 9, part);
          ASSERT_EQ(part, line.substr(from, 9)) << width << " " << per << " " << i << " " << from;
        }
        whole += line + "\n";
      }
      EXPECT_EQ(Written(lines), whole);
      // Spans with a equal to b hold no line and must count 0 bytes.
      for (std::size_t a = 0; a <= text.Count(); ++a)
        for (std::size_t b = a; b <= text.Count(); ++b)
          ASSERT_EQ(text.TextBytes(a, b, 1), Written(lines, a, b).size()) << width << " " << per << " " << a << " " << b;
    }
}

// A text large enough to be made in blocks on worker threads is the one
// made line by line: runs of many sizes with their own lines, labels, the
// last line's suffix.
TEST(WordText, BlocksAreTheLines) {
  const std::size_t n = std::size_t{3} << 20;
  const Bytes bytes = Counting(n);
  std::vector<WordText::Run> runs;
  std::string want = "  head\n";
  std::uint64_t at = 0, label = 0;
  // Sizes go 4, 16, 52, 160 and stay multiples of 4 up to 65536, so each run is whole words; bytes
  // too few for the next run are left out.
  for (std::uint64_t size = 4; at + size <= n; at += size, size = size * 3 % 65536 + 4) {
    runs.push_back({at, size, "@" + std::to_string(at), label});
    want += "  @" + std::to_string(at) + "\n";
    for (std::uint64_t w = 0; w < size / 4; w += 3) {
      want += "  .w ";
      char text[32];
      std::snprintf(text, sizeof text, "%06llX : ", static_cast<unsigned long long>(label + w));
      want += text;
      for (std::uint64_t k = w; k < std::min(w + 3, size / 4); ++k) {
        const std::uint8_t* p = bytes.data() + at + 4 * k;
        std::snprintf(text, sizeof text, "%s0x%02X%02X%02X%02X", k == w ? "" : ", ", p[3], p[2], p[1], p[0]);
        want += text;
      }
      want += "|\n";
    }
    // Labels carry on from run to run: 0, 1, 5.
    label += size / 4;
  }
  // The text ends in the line suffix and a line break here, so the second character from the end
  // becomes the last line's own suffix. This has to happen before the tail is added.
  want.replace(want.size() - 2, 1, "!");
  want += "  tail\n";
  auto text = std::make_shared<WordText>(WordText::Form{{4, false}, "0x", ", ", ".w ", "|", "!", 6}, bytes.View(), runs, 2, 3);
  text->SetHead({"head"});
  text->SetTail({"tail"});
  // Three words are 12 bytes and make a line of 50 characters, so 3 MiB give about 12.5 MiB. A
  // much smaller text might not be made in blocks.
  ASSERT_GT(want.size(), std::size_t{8} << 20);
  TextLines lines;
  lines.AddSource(text);
  const std::string got = Written(lines);
  // Finds the first difference, so that a failure shows 160 characters around it and not both
  // texts.
  std::size_t differ = 0;
  while (differ < std::min(got.size(), want.size()) && got[differ] == want[differ]) ++differ;
  EXPECT_EQ(differ, want.size()) << "got: " << got.substr(differ > 80 ? differ - 80 : 0, 160) << "\nwant: "
                                 << want.substr(differ > 80 ? differ - 80 : 0, 160);
  // Catches extra text at the end, which the check above lets pass.
  EXPECT_EQ(got.size(), want.size());
  EXPECT_EQ(text->TextBytes(0, text->Count(), 1), want.size());
}

}  // namespace

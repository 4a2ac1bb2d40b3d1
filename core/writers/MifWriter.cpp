#include <memory>

#include "base/Rows.h"
#include "base/Text.h"
#include "writers/ImageWriter.h"

// An Intel memory initialization file: the width and depth, then one
// "ADDRESS : WORD;" line per word, addresses counted in words from the
// image's first address (which a comment names), gaps as the fill byte.

namespace {

void Preview(const RenderInput& in, TextLines& out) {
  const WordShape& words = in.words;
  const std::uint64_t depth = in.bytes.size() / words.bytes;
  unsigned digits = 1;
  while (digits < 16 && depth > 1 && ((depth - 1) >> (4 * digits)) != 0) ++digits;
  std::vector<std::string> head{"-- From " + HexText(in.facts.address, 8) + ", the image's first address, in " +
                                     std::to_string(words.Bits()) + "-bit words",
                                 "WIDTH=" + std::to_string(words.Bits()) + ";", "DEPTH=" + std::to_string(depth) + ";", "",
                                 "ADDRESS_RADIX=HEX;", "DATA_RADIX=HEX;", "", "CONTENT BEGIN"};
  // One word a line, each after its address.
  out.AddSource(WordText::OfImage({words, "", "", "", ";", ";", digits}, in.bytes.View(), 0, 1, std::move(head), {"END;"}),
                in.bytes.size());
}

}  // namespace

TABULATRIX_ROW(ImageWriter, kMifWriter, 60);
const ImageWriter kMifWriter{.name = "mif",
                             .preview = Preview,
                             .words = ImageWriter::Words::LastWord,
                             .extensions = ".mif"};

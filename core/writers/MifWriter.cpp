#include <memory>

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
  std::vector<WordText::Run> runs{{0, in.bytes.size(), {}, 0}};
  auto text = std::make_shared<WordText>(WordText::Form{words, "", "", "", ";", ";", digits}, in.bytes.View(),
                                         std::move(runs), 0, 1);
  text->SetHead({"-- From " + HexText(in.facts.address, 8) + ", the image's first address, in " +
                     std::to_string(words.Bits()) + "-bit words",
                 "WIDTH=" + std::to_string(words.Bits()) + ";", "DEPTH=" + std::to_string(depth) + ";", "",
                 "ADDRESS_RADIX=HEX;", "DATA_RADIX=HEX;", "", "CONTENT BEGIN"});
  text->SetTail({"END;"});
  out.AddSource(std::move(text), in.bytes.size());
}

}  // namespace

const ImageWriter kMifWriter{"mif", Preview, nullptr, false, true, false, ImageWriter::Words::LastWord};

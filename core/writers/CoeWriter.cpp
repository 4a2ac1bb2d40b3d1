#include <memory>

#include "writers/ImageWriter.h"

// A Xilinx coefficients file: the radix, then every word from the image's
// first address to its last (gaps as the fill byte), separated by commas,
// the last followed by a semicolon. It holds no addresses.

namespace {

void Preview(const RenderInput& in, TextLines& out) {
  std::vector<WordText::Run> runs{{0, in.bytes.size(), {}, 0}};
  auto text = std::make_shared<WordText>(WordText::Form{in.words, "", ", ", "", ",", ";"}, in.bytes.View(),
                                         std::move(runs), 0, in.perLine);
  text->SetHead({"memory_initialization_radix=16;", "memory_initialization_vector="});
  // No word has no last word to end the vector.
  if (in.bytes.empty()) text->SetTail({";"});
  out.AddSource(std::move(text), in.bytes.size());
}

}  // namespace

const ImageWriter kCoeWriter{"coe", Preview, nullptr, false, true, false, ImageWriter::Words::LastWord};

#include <memory>

#include "base/Rows.h"
#include "writers/ImageWriter.h"

// A Xilinx coefficients file: the radix, then every word from the image's
// first address to its last (gaps as the fill byte), separated by commas,
// the last followed by a semicolon. It holds no addresses.

namespace {

void Preview(const RenderInput& in, TextLines& out) {
  // No word has no last word to end the vector.
  std::vector<std::string> tail;
  if (in.bytes.empty()) tail.push_back(";");
  out.AddSource(WordText::OfImage({in.words, "", ", ", "", ",", ";"}, in.bytes.View(), 0, in.perLine,
                                  {"memory_initialization_radix=16;", "memory_initialization_vector="}, std::move(tail)),
                in.bytes.size());
}

}  // namespace

TABULATRIX_ROW(ImageWriter, kCoeWriter, 50);
const ImageWriter kCoeWriter{.name = "coe",
                             .preview = Preview,
                             .words = ImageWriter::Words::LastWord,
                             .extensions = ".coe"};

#include <memory>

#include "base/Errors.h"
#include "base/Rows.h"
#include "base/Text.h"
#include "writers/ImageWriter.h"

// TI-TXT: "@" and the address in hex (4 digits below 0x10000, 6 or more
// above) where a run of data starts, its bytes as hex pairs separated by
// blanks, -values: a line (16 by default), "q" at the end. Gaps are not
// written.

namespace {

constexpr std::size_t kMost = 255;

void Preview(const RenderInput& in, TextLines& out) {
  const std::size_t per = in.perLine == 0 ? 16 : in.perLine;
  if (per > kMost)
    throw ConversionError(Field::Values + " takes 1 to " + std::to_string(kMost) +
                          " bytes a line of TI-TXT, not " + std::to_string(in.perLine));
  std::vector<WordText::Run> runs;
  for (const AddressRange& r : WrittenRanges(in))
    runs.push_back({HeldAt(in.facts, in.bytes.size(), r.first)->offset, r.Size(), std::string(1, '@').append(HexText(r.first, r.first <= 0xFFFF ? 4 : 6, "")), 0});
  auto text = std::make_shared<WordText>(WordText::Form{WordShape{}, "", " ", "", "", ""}, in.bytes.View(), std::move(runs),
                                         0, per);
  text->SetTail({"q"});
  out.AddSource(std::move(text), in.bytes.size());
}

}  // namespace

TABULATRIX_ROW(ImageWriter, kTitxtWriter, 70);
const ImageWriter kTitxtWriter{.name = "titxt",
                               .preview = Preview,
                               .readsRanges = true,
                               .sparse = true};

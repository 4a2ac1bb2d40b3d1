// A test-only record writer, "ztxt": "@" and the address of each run of
// data, its bytes as hex pairs, "q" at the end; what the test format reads.

#include <memory>

#include "base/Rows.h"
#include "base/Text.h"
#include "listing/WordText.h"
#include "writers/ImageWriter.h"

namespace {

void Preview(const RenderInput& in, TextLines& out) {
  std::vector<WordText::Run> runs;
  for (const AddressRange& r : WrittenRanges(in))
    runs.push_back({HeldAt(in.facts, in.bytes.size(), r.first)->offset, r.Size(),
                    std::string(1, '@').append(HexText(r.first, 8, "")), 0});
  auto text = std::make_shared<WordText>(WordText::Form{WordShape{}, "", " ", "", "", ""}, in.bytes.View(),
                                         std::move(runs), 0, in.perLine ? in.perLine : 16);
  text->SetTail({"q"});
  out.AddSource(std::move(text), in.bytes.size());
}

}  // namespace

TABULATRIX_ROW(ImageWriter, kTestWriter, 1000);
const ImageWriter kTestWriter{.name = "ztxt", .preview = Preview, .readsRanges = true, .sparse = true};

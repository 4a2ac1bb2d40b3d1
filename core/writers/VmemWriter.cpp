#include <memory>

#include "base/Rows.h"
#include "base/Text.h"
#include "writers/ImageWriter.h"

// Verilog $readmemh text: "@" and the word address (the byte address over
// the word's size) where a run of data starts, then its words in hex
// digits of their width, -values: a line. Gaps are not written: a memory
// keeps what it held there.

namespace {

void Preview(const RenderInput& in, TextLines& out) {
  const WordShape& words = in.words;
  std::vector<WordText::Run> runs;
  for (const AddressRange& r : WrittenRanges(in)) {
    WordText::Run run{r.first - in.facts.address, r.Size(), "@", 0};
    run.head.append(HexText(r.first / words.bytes, 8, ""));
    runs.push_back(std::move(run));
  }
  out.AddSource(std::make_shared<WordText>(WordText::Form{words, "", " ", "", "", ""}, in.bytes.View(), std::move(runs), 0,
                                           in.perLine),
                in.bytes.size());
}

}  // namespace

TABULATRIX_ROW(ImageWriter, kVmemWriter, 40);
const ImageWriter kVmemWriter{.name = "vmem",
                              .preview = Preview,
                              .readsRanges = true,
                              .words = ImageWriter::Words::Runs,
                              .extensions = ".vmem"};

#include "base/Text.h"
#include "writers/ImageWriter.h"

namespace {

std::vector<const ImageWriter*>& Table() {
  static std::vector<const ImageWriter*> table{&kBinaryWriter, &kIhexWriter, &kSrecWriter, &kVmemWriter, &kCoeWriter,
                                                &kMifWriter, &kTitxtWriter, &kUf2Writer};
  return table;
}

}  // namespace

std::span<const ImageWriter* const> Writers() { return Table(); }

const ImageWriter* FindWriter(std::string_view name) {
  const std::string lower = LowerAscii(std::string(name));
  for (const ImageWriter* writer : Table())
    if (writer->name == lower) return writer;
  return nullptr;
}

void AddWriter(const ImageWriter& writer) { Table().push_back(&writer); }

std::vector<AddressRange> WrittenRanges(const RenderInput& input) { return DataRuns(input.facts, ImageSpan(input.facts, input.bytes.size())); }

/*
 * Lists an image as tab-separated rows and stores nothing. Lines emits them in a fixed order:
 * inputs, their parts, crops, then a walk over the data ranges that fills in the gaps between
 * them, and last the image's totals, start and checksum. Optional rows are left out when their
 * value is zero or unset, so a reader has to go by the first field, not by row number.
 */
#include "base/Text.h"
#include "image/Checksums.h"
#include "writers/ImageWriter.h"

// Where the data lies, as tab-separated lines a script can read: each
// input, the data ranges and gaps of the image, the image, the start
// address, the checksum (CRC-32 unless -crc: names another).

namespace {

std::string Hex(std::uint64_t value) { return HexText(value, 8); }

// One line: the fields with a tab between.
void Row(TextLines& out, std::initializer_list<std::string> fields) {
  std::string line;
  for (const std::string& field : fields) {
    // The tab depends on text already being there, so the first field must not be empty.
    if (!line.empty()) line.push_back('\t');
    line.append(field);
  }
  out.Add(line);
}

void Lines(const RenderInput& in, TextLines& out) {
  const ImageFacts& facts = in.facts;
  for (const InputAccount& input : facts.inputs) {
    std::string records = "-";
    if (input.format != "bin") records = std::to_string(input.records).append(input.records == 1 ? " record" : " records");
    Row(out, {"input", input.name, input.format, records,
              std::to_string(input.dataBytes).append(input.dataBytes == 1 ? " byte" : " bytes"),
              input.Range() ? Hex(input.Range()->first) : "-", input.Range() ? Hex(input.Range()->last) : "-"});
  }
  for (const InputAccount& input : facts.inputs)
    for (const InputPart& part : input.parts) {
      // A section's name is the file's: escaped, it cannot forge a line.
      std::string line = part.kind + '\t' + WithControlsEscaped(part.name);
      if (part.range) line.append("\t").append(Hex(part.range->first)).append("\t").append(Hex(part.range->last));
      for (const std::string& field : part.more) line.append("\t").append(field);
      out.Add(line);
    }
  for (const InputAccount& input : facts.inputs)
    if (input.cropped) Row(out, {"cropped", input.name, std::to_string(input.cropped)});
  const std::uint64_t first = facts.address;
  const std::uint64_t span = ImageSpan(facts, in.bytes.size());
  // This needs 64 bits: an image whose last address is 0xFFFFFFFF ends at 0x100000000.
  const std::uint64_t end = first + span;  // past the image
  std::uint64_t at = first;
  // `at` is the first address not yet accounted for. With data at 0x1000 to 0x10FF and the next
  // range at 0x1200, `at` is 0x1100 and the gap runs from 0x1100 to 0x11FF, 256 bytes. This needs
  // the ranges in ascending order.
  auto gap = [&](std::uint64_t upTo) {
    if (upTo > at) Row(out, {"gap", Hex(at), Hex(upTo - 1), std::to_string(upTo - at), HexText(facts.fill, 2)});
  };
  for (const AddressRange& r : facts.data) {
    if (r.last < first || r.first >= end) continue;
    gap(r.first);
    Row(out, {"data", Hex(r.first), Hex(r.last), std::to_string(r.Size())});
    at = std::uint64_t{r.last} + 1;
  }
  // Covers what follows the last range, or the whole image when no range lies in it.
  gap(end);
  if (span) Row(out, {"image", Hex(first), Hex(end - 1), std::to_string(span)});
  if (facts.pad) Row(out, {"pad", std::to_string(facts.pad)});
  for (const ImageFacts::Put& put : facts.puts) Row(out, {"put", put.kind, Hex(put.at), std::to_string(put.size), put.value});
  if (facts.swap) Row(out, {"swap", std::to_string(facts.swap)});
  // The word count rounds up: 10 bytes in 4-byte words give (10 + 3) / 4 = 3.
  if (in.words.Wide())
    Row(out, {"words", std::to_string(in.words.Bits()), in.words.bigEndian ? "be" : "le",
              std::to_string((span + in.words.bytes - 1) / in.words.bytes)});
  if (facts.start) Row(out, {"start", Hex(*facts.start)});
  if (facts.checksum) {
    Row(out, {facts.checksum->name, HexText(facts.checksum->value, static_cast<int>(2 * facts.checksum->bytes))});
  } else {
    const ChecksumRow& crc32 = StandardChecksums().front();
    Row(out, {"crc32", Hex(ChecksumOver(crc32, in.bytes.data(), in.bytes.size(), facts, first, end))});
  }
}

}  // namespace

const ImageWriter kMemoryMapWriter{.name = "map",
                                   .preview = Lines,
                                   .stores = false,
                                   .readsRanges = true,
                                   .words = ImageWriter::Words::Shown,
                                   .sparse = true};

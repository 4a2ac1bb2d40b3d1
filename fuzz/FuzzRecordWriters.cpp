// The record writers against the record readers: an image (its address,
// its bytes in one or two ranges, a start address) written as Intel HEX,
// S-records, TI-TXT or UF2, at any record length, must read back, with
// every record checked, to the same bytes (UF2's whole pages), first address
// and start.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "loaders/Loaders.h"
#include "records/formats/Format.h"
#include "stages/Stages.h"
#include "writers/ImageWriter.h"
#include "session/Catalog.h"

namespace {

const std::string& FilePath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz-writers-" + std::to_string(std::random_device{}()) + ".txt"))
          .string();
  return path;
}

std::uint32_t Word(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 13) return 0;
  const unsigned kind = data[0] & 3;  // ihex, srec, titxt, uf2
  const bool ihex = kind == 0;
  const std::uint32_t wanted = Word(data + 1);
  const std::size_t perRecord = data[5];
  const bool hasStart = data[6] & 1;
  const std::uint32_t start = Word(data + 7);
  const std::size_t cut = data[11];
  std::vector<std::uint8_t> bytes(data + 13, data + size);
  if (bytes.empty()) return 0;
  // The image: the bytes, with a gap of fill bytes after the cut (none
  // before the first byte: an image begins with data).
  const std::size_t at = cut * bytes.size() / 256;
  const std::size_t gap = at == 0 ? 0 : data[12] % 17;
  std::vector<std::uint8_t> image(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  image.insert(image.end(), gap, 0xFF);
  image.insert(image.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end());
  const std::uint32_t first = static_cast<std::uint32_t>(std::min<std::uint64_t>(wanted, 0x100000000 - image.size()));
  ImageFacts facts;
  facts.address = first;
  if (at > 0) facts.data.push_back({first, static_cast<std::uint32_t>(first + at - 1)});
  facts.data.push_back({static_cast<std::uint32_t>(first + at + gap), static_cast<std::uint32_t>(first + image.size() - 1)});
  if (hasStart) facts.start = start;
  Bytes image_bytes;
  image_bytes.Assign(image);
  RenderRequest request;
  request.perLine = perRecord;
  request.outputFile = "fuzz.out";
  if (kind >= 2) {
    // TI-TXT and UF2 carry no start; UF2 whole pages of the fill byte.
    facts.start.reset();
    facts.family = 0x1B57745F;
    const ImageWriter& writer = kind == 2 ? kTitxtWriter : kUf2Writer;
    TextLines text;
    Render({nullptr, &writer}, image_bytes, facts, request, text);
    {
      std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
      auto put = [&out](std::string_view chunk) { out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())); };
      if (writer.write) {
        const DeclarationOptions none;
        writer.write({image_bytes, facts, 0, perRecord, request.name, none, request.outputFile, {}}, put);
      } else {
        text.WriteText("\r\n", put);
      }
    }
    ImageOptions options;
    options.format = Catalog::Standard().Formats().Find(writer.name);
    const Loaded back = LoadMhxFile(FilePath(), options);
    std::vector<std::uint8_t> want = image;
    std::uint32_t wantFirst = first;
    if (kind == 3) {
      wantFirst = first & ~0xFFu;
      want.insert(want.begin(), first - wantFirst, 0xFF);
      want.resize((want.size() + 255) / 256 * 256, 0xFF);
    }
    if (!back.ok || back.bytes.ToVector() != want || back.facts.address != wantFirst || back.facts.start) std::abort();
    return 0;
  }
  TextLines text;
  try {
    Render({nullptr, ihex ? &kIhexWriter : &kSrecWriter}, image_bytes, facts, request, text);
  } catch (const ConversionError&) {
    // A record length beyond the format's: refused, as it must be.
    const std::size_t most = ihex ? 255 : 254 - (std::max<std::uint64_t>(first + image.size() - 1, hasStart ? start : 0) <= 0xFFFF
                                                     ? 2
                                                     : std::max<std::uint64_t>(first + image.size() - 1, hasStart ? start : 0) <= 0xFFFFFF ? 3 : 4);
    if (perRecord <= most) std::abort();
    return 0;
  }
  {
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    text.WriteText("\r\n", [&out](std::string_view chunk) { out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())); });
  }
  ImageOptions options;
  options.format = Catalog::Standard().Formats().Find(ihex ? "ihex" : "srec");
  options.verify = true;
  const Loaded back = LoadMhxFile(FilePath(), options);
  if (!back.ok || back.bytes.ToVector() != image || back.facts.address != first) std::abort();
  // An S-record end record at 0 names no start.
  const bool startKept = hasStart && (ihex || start != 0);
  if (back.facts.start.has_value() != startKept || (startKept && *back.facts.start != start)) std::abort();
  return 0;
}

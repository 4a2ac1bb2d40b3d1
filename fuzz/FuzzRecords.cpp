// One record reader (S-records or Intel HEX, by TABULATRIX_FUZZ_IHEX) with
// the image builder, on text in memory. Inputs whose first byte is even are
// read as they are (the reader must end in an image, a failure line or the
// conversion error); the others describe records and options, which the
// target writes as a well-formed file, and the image must be the one a
// plain map of addresses gives.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "records/ImageBuilder.h"
#include "records/RecordReaders.h"
#include "session/Catalog.h"

namespace {

#ifdef TABULATRIX_FUZZ_IHEX
const FormatRow* const kFormat = &kIhexFormat;
#else
const FormatRow* const kFormat = &kSrecFormat;
#endif

struct Input {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  unsigned Next() { return at < size ? data[at++] : 0; }
  unsigned Next16() { return Next() << 8 | Next(); }
};

std::string Hex2(unsigned v) {
  char b[3];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}

// A line from its bytes after the type or the ':', with the checksum of
// its format.
std::string Line(const std::string& start, const std::vector<unsigned>& bytes) {
  std::string line = start;
  unsigned sum = 0;
  for (unsigned b : bytes) {
    line += Hex2(b);
    sum += b;
  }
  return line + Hex2(kFormat == &kIhexFormat ? 0x100 - (sum & 0xFF) : ~sum) + "\r\n";
}

void Records(Input in) {
  ImageOptions options;
  options.format = kFormat;
  const unsigned flags = in.Next();
  options.verify = flags & 1;
  options.fill = static_cast<std::uint8_t>(in.Next());
  // Addresses near one of a few places, so that images stay small; the top
  // of the address space is one of them.
  const std::uint64_t regions[] = {0, 0x08000000, 0xFFFF0000, 0xFFFFF000};
  const std::uint64_t region = regions[in.Next() % 4];
  if (flags & 2) {
    const std::uint64_t first = region + (in.Next16() & 0xFFF);
    const std::uint64_t last = std::min<std::uint64_t>(first + in.Next16() % 2048, 0xFFFFFFFF);
    options.window = AddressWindow{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)};
  }
  std::map<std::uint64_t, std::uint8_t> model;
  std::string text;
  std::uint64_t base = 0;
  if (kFormat == &kIhexFormat) {
    base = region & 0xFFFF0000;
    text += Line(":", {2, 0, 0, 4, static_cast<unsigned>(region >> 24), static_cast<unsigned>(region >> 16)});
  }
  while (in.at < in.size) {
    const unsigned op = in.Next();
    const unsigned n = in.Next() % 40;
    std::vector<std::uint8_t> bytes;
    for (unsigned k = 0; k < n; ++k) bytes.push_back(static_cast<std::uint8_t>(in.Next()));
    std::uint64_t address = 0;
    if (kFormat == &kIhexFormat) {
      if (op % 7 == 0 && region == 0) {  // a new segment base
        const unsigned segment = in.Next16() & 0x1FFF;
        base = std::uint64_t{segment} << 4;
        text += Line(":", {2, 0, 0, 2, segment >> 8, segment & 0xFF});
        continue;
      }
      const unsigned offset = in.Next16();
      address = base + offset;
      std::vector<unsigned> fields{n, offset >> 8, offset & 0xFF, 0};
      fields.insert(fields.end(), bytes.begin(), bytes.end());
      text += Line(":", fields);
    } else {
      // S1 and S2 only at the low addresses they reach.
      const unsigned type = region == 0 ? 1 + op % 3 : 3;
      address = (region + (in.Next16() & 0xFFF)) & (type == 1 ? 0xFFFF : type == 2 ? 0xFFFFFF : 0xFFFFFFFF);
      std::vector<unsigned> fields{n + type + 2};
      for (unsigned i = type + 1; i-- > 0;) fields.push_back(static_cast<unsigned>(address >> (8 * i)) & 0xFF);
      fields.insert(fields.end(), bytes.begin(), bytes.end());
      text += Line("S" + std::to_string(type), fields);
    }
    for (unsigned k = 0; k < n; ++k)
      if (address + k <= 0xFFFFFFFF) model[address + k] = bytes[k];
  }
  if (options.window)
    for (auto it = model.begin(); it != model.end();)
      it = it->first < options.window->first || it->first > options.window->last ? model.erase(it) : std::next(it);

  LineReader reader(text);
  ImageBuilder builder(options);
  ScanResult scan = ReadRecords(reader, options, builder);
  if (scan.failure || scan.late != ScanResult::Late::None) std::abort();
  PageBuffer image;
  std::uint64_t size = 0;
  const ImageBuilder::Outcome outcome = builder.Build(image, size);
  if (!options.window && model.empty()) {
    if (outcome != ImageBuilder::Outcome::NoData) std::abort();
    return;
  }
  if (outcome != ImageBuilder::Outcome::Built) std::abort();
  const std::uint64_t first = options.window ? options.window->first : model.begin()->first;
  const std::uint64_t last = options.window ? options.window->last : model.rbegin()->first;
  if (size != last - first + 1 || builder.First() != first) std::abort();
  const auto* got = reinterpret_cast<const std::uint8_t*>(image.Data());
  for (std::uint64_t a = first; a <= last; ++a) {
    auto it = model.find(a);
    if (got[a - first] != (it == model.end() ? options.fill : it->second)) std::abort();
  }
}

// Any format of the table reads any bytes: no crash, every fault placed.
void Raw(const std::uint8_t* data, std::size_t size) {
  ImageOptions options;
  options.format = size > 0 && data[0] & 4 ? Catalog::Standard().Formats().rows[data[0] / 8 % Catalog::Standard().Formats().rows.size()] : kFormat;
  options.verify = size > 0 && data[0] & 1;
  if (size > 0 && data[0] & 2) options.window = AddressWindow{1, 0x1000};
  LineReader reader(std::string_view(reinterpret_cast<const char*>(data), size));
  ImageBuilder builder(options);
  try {
    ScanResult scan = ReadRecords(reader, options, builder);
    // Every fault is named by its line.
    if (scan.failure && scan.failureLine == 0) std::abort();
    if (scan.late != ScanResult::Late::None && scan.lateLine == 0) std::abort();
    if (scan.failure || builder.Extent() != ImageBuilder::Outcome::Built) return;
    // Keep the target within its memory: a sparse file may span 4 GiB.
    if (builder.Size() > (64u << 20)) return;
    PageBuffer image;
    std::uint64_t imageSize = 0;
    if (builder.Build(image, imageSize) != ImageBuilder::Outcome::Built || imageSize == 0) std::abort();
  } catch (const ConversionError& e) {
    if (e.Message().rfind("'$", 0) != 0 || e.Line() == 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2)
    Records(Input{data + 1, size - 1});
  else
    Raw(data + 1, size - 1);
  return 0;
}

// The readers of binary files (ELF, UF2) on any bytes: no crash, no read
// past the file, every failure a reason; what they read builds an image
// within the addresses. The first byte picks the format and the options
// (a family, sections kept or dropped, a window).

#include <cstdint>
#include <cstdlib>
#include <span>

#include "records/ImageBuilder.h"
#include "records/formats/FormatRows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned pick = data[0];
  ImageOptions options;
  options.format = pick & 1 ? &kUf2Format : &kElfFormat;
  if (pick & 2) options.family = pick & 4 ? 0xE48BFF56 : 0x1B57745F;
  if (pick & 8) options.keepSections = {".t*", ".data"};
  if (pick & 16) options.dropSections = {"*bss", ".rodata?"};
  if (pick & 32) options.window = AddressWindow{0x1000, 0x08001000};
  options.dataRanges = pick & 64;
  const std::unique_ptr<FormatReader> reader = options.format->make(options, *options.format);
  ImageBuilder builder(options);
  const ScanResult scan = reader->ReadBytes(std::span<const std::uint8_t>(data + 1, size - 1), builder);
  if (scan.failure) {
    if (scan.failure->empty()) std::abort();
    return 0;
  }
  for (const InputPart& part : scan.parts)
    if (part.range && part.range->first > part.range->last) std::abort();
  if (builder.Extent() != ImageBuilder::Outcome::Built || builder.Size() > (64u << 20)) return 0;
  PageBuffer image;
  std::uint64_t imageSize = 0;
  if (builder.Build(image, imageSize) != ImageBuilder::Outcome::Built || imageSize != builder.Size()) std::abort();
  return 0;
}

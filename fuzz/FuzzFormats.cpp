// Every input format of the catalogue on any input: no crash, no read past
// the input, every failure a reason (a record's with its line); what a
// reader reads builds an image within the addresses. The first line,
// "#NAME [OPTIONS]", picks the row by its name, so that a corpus file keeps
// its meaning as rows are added; the options are letters: v -verify, w a
// window, f and F a UF2 family, k and d ELF sections kept and dropped, r
// the ranges kept.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "TestRows.h"
#include "base/Errors.h"
#include "records/ImageBuilder.h"
#include "records/RecordReaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  if (!all.starts_with('#')) return 0;
  const std::size_t end = all.find('\n');
  if (end == std::string_view::npos) return 0;
  const std::string_view head = all.substr(1, end - 1);
  const std::string_view name = head.substr(0, head.find(' '));
  const std::string_view letters = name.size() < head.size() ? head.substr(name.size() + 1) : std::string_view();
  const std::string_view file = all.substr(end + 1);
  const Catalog& catalog = TestCatalog();
  ImageOptions options;
  options.formats = catalog.Formats();
  options.format = options.formats.Find(name);
  if (!options.format) return 0;
  auto has = [letters](char c) { return letters.find(c) != std::string_view::npos; };
  options.verify = has('v');
  if (has('w')) options.window = AddressWindow{0x1000, 0x08001000};
  if (has('f')) options.family = 0xE48BFF56;
  if (has('F')) options.family = 0x1B57745F;
  if (has('k')) options.keepSections = {".t*", ".data"};
  if (has('d')) options.dropSections = {"*bss", ".rodata?"};
  options.dataRanges = has('r');
  ImageBuilder builder(options);
  try {
    ScanResult scan;
    const std::unique_ptr<FormatReader> reader = options.format->make(options, *options.format);
    if (reader->ReadsBytes()) {
      scan = reader->ReadBytes(std::span<const std::uint8_t>(data + end + 1, size - end - 1), builder);
      if (scan.failure && scan.failure->empty()) std::abort();
    } else {
      LineReader lines(file);
      scan = ReadRecords(lines, options, builder);
      // Every fault is named by its line.
      if (scan.failure && scan.failureLine == 0) std::abort();
      if (scan.late != ScanResult::Late::None && scan.lateLine == 0) std::abort();
    }
    for (const InputPart& part : scan.parts)
      if (part.range && part.range->first > part.range->last) std::abort();
    (void)reader->UnreadNote(builder.Extent() == ImageBuilder::Outcome::NoData, "fuzz");
    if (scan.failure || builder.Extent() != ImageBuilder::Outcome::Built) return 0;
    // Keep the target within its memory: a sparse file may span 4 GiB.
    if (builder.Size() > (64u << 20)) return 0;
    PageBuffer image;
    std::uint64_t imageSize = 0;
    if (builder.Build(image, imageSize) != ImageBuilder::Outcome::Built || imageSize != builder.Size()) std::abort();
  } catch (const ConversionError& e) {
    // A field that is no number, said with its place.
    if (e.Message().empty() || e.Line() == 0) std::abort();
  }
  return 0;
}

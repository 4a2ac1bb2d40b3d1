// Every image writer of the catalogue against the readers: an image (its
// address, its bytes in one or two ranges, a start address) written at any
// record length either is refused with a reason or, where a format of the
// writer's name reads it back (with every record checked), gives each byte
// at its address, the fill byte elsewhere (UF2's whole pages), and no start
// but the image's; a raw file is the image itself. A file of runs gives the
// image exactly; Intel HEX and S-records refuse only a record longer than
// theirs, and keep the start. The first line, "#NAME", picks the writer by its name, so that
// a corpus file keeps its meaning as rows are added.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "TestRows.h"
#include "base/Errors.h"
#include "loaders/Loaders.h"
#include "stages/Stages.h"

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

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t inputSize) {
  const std::string_view all(reinterpret_cast<const char*>(input), inputSize);
  if (!all.starts_with('#')) return 0;
  const std::size_t end = all.find('\n');
  if (end == std::string_view::npos) return 0;
  const Catalog& catalog = TestCatalog();
  const ImageWriter* writer = catalog.FindWriter(all.substr(1, end - 1));
  if (!writer) return 0;
  const std::uint8_t* data = input + end + 1;
  const std::size_t size = inputSize - end - 1;
  if (size < 13) return 0;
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
  // For a writer that needs one (UF2).
  facts.family = 0x1B57745F;
  Bytes imageBytes;
  imageBytes.Assign(image);
  RenderRequest request;
  request.perLine = perRecord;
  request.outputFile = "fuzz.out";
  const bool ihex = writer->name == "ihex";
  const bool records = ihex || writer->name == "srec";
  TextLines text;
  try {
    Render({nullptr, writer}, imageBytes, facts, request, text);
    std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
    auto put = [&out](std::string_view chunk) { out.write(chunk.data(), static_cast<std::streamsize>(chunk.size())); };
    if (writer->write) {
      const DeclarationOptions none;
      writer->write({imageBytes, facts, 0, perRecord, request.name, none, request.outputFile, {}}, put);
    } else {
      text.WriteText("\r\n", put);
    }
  } catch (const ConversionError& e) {
    // A record length beyond the format's, or an image it cannot hold.
    if (e.Message().empty()) std::abort();
    if (records) {
      const std::uint64_t top = std::max<std::uint64_t>(first + image.size() - 1, hasStart ? start : 0);
      const std::size_t most = ihex ? 255 : 254 - (top <= 0xFFFF ? 2 : top <= 0xFFFFFF ? 3 : 4);
      if (perRecord <= most) std::abort();
    }
    return 0;
  }
  if (writer->name == "bin") {
    std::ifstream in(FilePath(), std::ios::binary);
    const std::vector<std::uint8_t> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (stored != image) std::abort();
    return 0;
  }
  ImageOptions options;
  options.formats = catalog.Formats();
  options.format = options.formats.Find(writer->name);
  if (!options.format) return 0;
  options.verify = options.format->recordMark != 0;
  const Loaded back = LoadMhxFile(FilePath(), options);
  if (back.failure) std::abort();
  const std::vector<std::uint8_t> got = back.bytes.ToVector();
  const std::uint64_t backFirst = back.facts.address;
  if (backFirst > first || backFirst + got.size() < std::uint64_t{first} + image.size()) std::abort();
  for (std::uint64_t i = 0; i < got.size(); ++i) {
    const std::uint64_t address = backFirst + i;
    const bool inImage = address >= first && address < std::uint64_t{first} + image.size();
    if (got[i] != (inImage ? image[address - first] : 0xFF)) std::abort();
  }
  // An S-record end record at 0 names no start; a format without starts
  // gives none.
  if (back.facts.start && (!hasStart || *back.facts.start != start)) std::abort();
  // A file of runs gives the image exactly; UF2 gives whole pages.
  if (writer->name != "uf2" && (got != image || backFirst != first)) std::abort();
  if (records && back.facts.start.has_value() != (hasStart && (ihex || start != 0))) std::abort();
  return 0;
}

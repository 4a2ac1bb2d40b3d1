// The word forms on random images and settings: vmem, coe and mif files
// and the C and Pascal word arrays. Their text must be consistent however
// it is asked for (whole, by lines, by parts, by counts), and read back as
// words it must give the image's words in the order asked.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>

#include "base/Errors.h"
#include "languages/Language.h"
#include "stages/ImageSteps.h"
#include "stages/Stages.h"
#include "writers/ImageWriter.h"
#include "TextChecks.h"

namespace {

// The word at `data` as a number.
std::uint64_t Value(const WordShape& words, const std::uint8_t* data) {
  std::uint64_t v = 0;
  for (unsigned k = 0; k < words.bytes; ++k) v = (v << 8) | data[words.bigEndian ? k : words.bytes - 1 - k];
  return v;
}

std::uint64_t Hex(const std::string& digits) {
  if (digits.empty() || digits.size() > 16) std::abort();
  return std::stoull(digits, nullptr, 16);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  const unsigned widths[] = {1, 2, 4, 8};
  const WordShape words{widths[data[0] & 3], (data[0] & 4) != 0};
  const unsigned form = (data[0] >> 3) % 5;  // vmem, coe, mif, C, Pascal
  const std::size_t perLine = data[1] % 9;
  const std::uint32_t address = (std::uint32_t{data[2]} << 8 | data[3]) * 7u;
  const std::size_t gap = data[4] % 20;
  const std::uint8_t fill = data[5];
  std::string bytes(reinterpret_cast<const char*>(data + 8), size - 8);
  if (bytes.empty()) return 0;
  const std::size_t cut = data[6] * bytes.size() / 256;
  // The image: the bytes, a gap of fill bytes after the cut.
  std::string image = bytes.substr(0, cut) + std::string(cut ? gap : 0, static_cast<char>(fill)) + bytes.substr(cut);
  Bytes b;
  b.Assign({reinterpret_cast<const std::uint8_t*>(image.data()), image.size()});
  ImageFacts facts;
  facts.address = address;
  facts.fill = fill;
  if (cut) facts.data.push_back({address, static_cast<std::uint32_t>(address + cut - 1)});
  const std::uint32_t second = static_cast<std::uint32_t>(address + cut + (cut ? gap : 0));
  facts.data.push_back({second, static_cast<std::uint32_t>(address + image.size() - 1)});
  facts.inputs.push_back({"in", "bin", 0, 0, 0, facts.data});
  const ImageWriter* writers[] = {&kVmemWriter, &kCoeWriter, &kMifWriter};
  Target target;
  if (form < 3)
    target.writer = writers[form];
  else
    target.language = form == 3 ? &kCLanguage : &kPascalLanguage;
  // As the session makes the image fit its words.
  if (form == 0)
    WidenRuns(b, facts, words.bytes, "vmem");
  else
    FillLastWord(b, facts, words.bytes);
  RenderRequest request;
  request.perLine = perLine;
  request.outputFile = "fuzz.out";
  request.name = "W";
  request.words = words;
  TextLines lines;
  Render(target, b, facts, request, lines);
  CheckTextConsistent(lines);
  // The words read back, by index, against the image's.
  std::map<std::uint64_t, std::uint64_t> got;
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    const std::string line = lines.Line(i);
    if (form == 0) {
      std::istringstream tokens(line);
      for (std::string t; tokens >> t;) {
        if (t[0] == '@')
          at = Hex(t.substr(1));
        else
          got[at++] = Hex(t);
      }
    } else if (form == 2) {
      const std::size_t colon = line.find(" : ");
      if (colon == std::string::npos || line.find('=') != std::string::npos || line.starts_with("--")) continue;
      got[Hex(line.substr(0, colon))] = Hex(line.substr(colon + 3, line.size() - colon - 4));
    } else {
      if (i < (form == 1 ? 2u : 2u) || line.find('=') != std::string::npos) continue;
      const std::string prefix = form == 4 ? "$" : form == 3 ? "0x" : "";
      std::string clean;
      for (char c : line) clean += (c == ',' || c == ';' || c == '(' || c == ')' || c == '{' || c == '}') ? ' ' : c;
      std::istringstream tokens(clean);
      for (std::string t; tokens >> t;) {
        if (!t.starts_with(prefix)) std::abort();
        got[at++] = Hex(t.substr(prefix.size()));
      }
    }
  }
  std::map<std::uint64_t, std::uint64_t> want;
  const std::vector<AddressRange> runs = form == 0 ? facts.data
                                                   : std::vector<AddressRange>{{static_cast<std::uint32_t>(facts.address),
                                                        static_cast<std::uint32_t>(facts.address + b.size() - 1)}};
  for (const AddressRange& r : runs)
    for (std::uint64_t a = r.first; a <= r.last; a += words.bytes)
      want[form == 0 ? a / words.bytes : (a - facts.address) / words.bytes] = Value(words, b.data() + (a - facts.address));
  if (got != want) std::abort();
  return 0;
}

// Both generators on random images and settings: the Pascal and the C text
// carry exactly the image's bytes, in lines of the asked shape.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "languages/Language.h"
#include "state/State.h"
#include "TextChecks.h"
#include "session/Catalog.h"

namespace {

// Reads the array back out of the text: it skips the two lines before the data and the one after,
// and takes the two hex digits behind each prefix in reading order. A prefix with no hex digit
// behind it makes stoi throw, which ends the run.
std::string Bytes(const TextLines& lines, std::string_view prefix) {
  std::string out;
  for (std::size_t i = 2; i + 1 < lines.Count(); ++i) {
    const std::string line = lines.Line(i);
    for (std::size_t at = line.find(prefix); at != std::string_view::npos; at = line.find(prefix, at + 1)) {
      std::string digits(line.substr(at + prefix.size(), 2));
      out += static_cast<char>(std::stoi(digits, nullptr, 16));
    }
  }
  return out;
}

void Check(const State& state, int spaces, int perLine, std::string_view prefix, std::string_view image) {
  const TextLines& lines = *state.OutputLines;
  const std::size_t indent = spaces > 0 ? static_cast<std::size_t>(spaces) : 0;
  const std::size_t n = image.size();
  const std::size_t per = perLine > 0 ? static_cast<std::size_t>(perLine) : (n ? n : 1);
  // Two lines before the data, one after, and the data lines rounded up: 10 bytes at 4 a line make
  // 3 + 13 / 4 = 6. An empty image gives 3; per is at least 1 even then, so the division holds.
  if (lines.Count() != 3 + (n + per - 1) / per) std::abort();
  CheckTextConsistent(lines);
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    const std::string line = lines.Line(i);
    if (line.size() < indent || line.find_first_not_of(' ') < indent) std::abort();
    bool last = i + 2 == lines.Count();
    // Each data line but the last must end in a comma; the two sides are equal when the last has
    // one or an earlier one lacks it.
    if (i >= 2 && i + 1 < lines.Count() && (line.back() == ',') == last) std::abort();
  }
  if (Bytes(lines, prefix) != image) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  // The remainder keeps the sign, so spaces runs from -23 to 23 and perLine from -39 to 39. Zero
  // or less is rendered as 0: no indent, or the whole image on one line.
  const int spaces = static_cast<std::int8_t>(data[0]) % 24;
  const int perLine = static_cast<std::int8_t>(data[1]) % 40;
  const std::size_t nameLength = data[2] % 8;
  data += 3;
  size -= 3;
  if (nameLength > size) return 0;
  std::string name(reinterpret_cast<const char*>(data), nameLength);
  // The name stays out of the token check.
  for (char& c : name)
    if (c == '$' || c == 'x' || c == '\r' || c == '\n') c = '_';
  std::string_view image(reinterpret_cast<const char*>(data + nameLength), size - nameLength);

  for (const Language* language : Catalog::Standard().Languages()) {
    State state;
    state.ArrayName = name;
    state.ByteImage.Assign({reinterpret_cast<const std::uint8_t*>(image.data()), image.size()});
    const DeclarationOptions options;
    const std::string noFile;
    language->render({state.ByteImage, state.Facts, spaces > 0 ? static_cast<std::size_t>(spaces) : 0,
                      perLine > 0 ? static_cast<std::size_t>(perLine) : 0, state.ArrayName, options, noFile},
                     *state.OutputLines);
    // The value's prefix in the language's own form: what stands before
    // the digits of 0xAB.
    const ArrayStyle& style = language->style();
    // The separator before the value is skipped, and the two digits are left off the length: a
    // four-character 0xAB leaves 0x.
    const std::string_view prefix(style.Entry(0xAB) + style.separator.size(), style.First() - 2);
    Check(state, spaces, perLine, prefix, image);
  }
  return 0;
}

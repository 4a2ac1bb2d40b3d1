// The S-record loader, through a real file. Inputs whose first byte is even
// are written as they are (the loader must end in an image, its error line
// or the conversion error, nothing else); the others describe records, which
// the target writes as a well-formed file amid skipped lines, and the loaded
// image must be the one the records describe.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "loaders/Loaders.h"
#include "base/Errors.h"

namespace {

const std::string& FilePath() {
  // One file per fuzzing process.
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("fuzz-mhx-" + std::to_string(std::random_device{}()) + ".mhx"))
          .string();
  return path;
}

void Write(const std::string& text) {
  std::ofstream out(FilePath(), std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

struct Record {
  bool s2;
  std::int64_t address;
  std::vector<std::uint8_t> bytes;
};

std::string Hex(unsigned v) {
  char b[3];
  std::snprintf(b, sizeof b, "%02X", v & 0xFF);
  return b;
}

std::string Line(const Record& r, bool lower) {
  std::string s = r.s2 ? "S2" : "S1";
  s += Hex(static_cast<unsigned>(r.bytes.size() + (r.s2 ? 4 : 3)));
  if (r.s2) s += Hex(static_cast<unsigned>(r.address >> 16));
  s += Hex(static_cast<unsigned>(r.address >> 8)) + Hex(static_cast<unsigned>(r.address));
  for (std::uint8_t b : r.bytes) s += Hex(b);
  s += "00";  // checksum, never read
  if (lower)
    for (std::size_t i = 2; i < s.size(); ++i) s[i] = static_cast<char>(std::tolower(s[i]));
  return s;
}

void Records(const std::uint8_t* data, std::size_t size) {
  std::vector<Record> records;
  std::string text;
  std::size_t i = 0;
  auto next = [&]() -> unsigned { return i < size ? data[i++] : 0; };
  const char* junk[] = {"S00600004844521B", "S9030000FC", "S804000000FB", "s1040000AA00", "", " S1040000AA00",
                        "S30900000000AABBCCDD00"};
  while (i < size) {
    unsigned op = next();
    if (op % 5 == 0) {
      text += junk[next() % std::size(junk)];
    } else {
      Record r;
      r.s2 = op & 1;
      // Small address ranges keep the images small and overlapping.
      r.address = r.s2 ? ((next() & 3) << 16 | (next() & 7) << 8 | next()) : ((next() & 7) << 8 | next());
      unsigned n = next() % 40;
      for (unsigned k = 0; k < n; ++k) r.bytes.push_back(static_cast<std::uint8_t>(next()));
      text += Line(r, op & 2);
      records.push_back(std::move(r));
    }
    text += (op & 4) ? "\r\n" : "\n";
  }
  Write(text);

  std::int64_t lowest = 0xFFFFFFFF, highest = -1;
  for (const Record& r : records) {
    lowest = std::min(lowest, r.address);
    highest = std::max(highest, r.address + static_cast<std::int64_t>(r.bytes.size()) - 1);
  }
  const Loaded state = LoadMhxFile(FilePath(), ImageOptions{});
  const bool loaded = !state.failure;
  if (highest < lowest) {
    // No data: the error line alone, the reason said below it.
    if (loaded || state.failure->amongLines) std::abort();
    return;
  }
  std::vector<std::uint8_t> image(static_cast<std::size_t>(highest - lowest + 1), 0xFF);
  for (const Record& r : records)
    for (std::size_t k = 0; k < r.bytes.size(); ++k) image[static_cast<std::size_t>(r.address - lowest) + k] = r.bytes[k];
  if (!loaded || state.bytes.ToVector() != image) std::abort();
}

void Raw(const std::uint8_t* data, std::size_t size) {
  Write(std::string(reinterpret_cast<const char*>(data), size));
  try {
    const Loaded state = LoadMhxFile(FilePath(), ImageOptions{});
    if (!state.failure) {
      if (state.bytes.empty() || state.bytes.size() > (1u << 24) + 512) std::abort();
    } else if (state.failure->amongLines) {
      std::abort();
    }
  } catch (const ConversionError& e) {
    if (std::string(e.what()).rfind("'$", 0) != 0) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (data[0] % 2)
    Records(data + 1, size - 1);
  else
    Raw(data + 1, size - 1);
  return 0;
}

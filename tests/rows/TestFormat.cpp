// A test-only input format with a running address: "@ADDR" sets it, a line
// of hex pairs puts its bytes there and moves it on, "q" ends the input.

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Rows.h"
#include "records/HexFields.h"
#include "records/ImageBuilder.h"
#include "records/LineReader.h"
#include "records/formats/Format.h"

namespace {

class TextReader final : public FormatReader {
 public:
  ScanResult Read(LineReader& input, ImageBuilder& sink) override {
    ScanResult result;
    std::uint64_t address = 0;
    std::string_view line;
    while (input.Next(line)) {
      if (line.starts_with("q")) break;
      if (line.starts_with("@")) {
        address = 0;
        for (char c : line.substr(1)) address = address << 4 | static_cast<unsigned>(c <= '9' ? c - '0' : (c | 32) - 'a' + 10);
        continue;
      }
      std::vector<std::uint8_t> bytes;
      for (std::size_t i = 0; i + 1 < line.size(); i += 3) bytes.push_back(static_cast<std::uint8_t>(hex::Pair(line.data() + i)));
      sink.Add(address, bytes.data(), bytes.size());
      address += bytes.size();
    }
    return result;
  }
};

}  // namespace

TABULATRIX_ROW(FormatRow, kTextFormat, 1000);
const FormatRow kTextFormat{.name = "ztxt",
                            .helpText = "ztxt (test)",
                            .recordMark = '@',
                            .make = [](const ImageOptions&, const FormatRow&) -> std::unique_ptr<FormatReader> {
                              return std::make_unique<TextReader>();
                            }};

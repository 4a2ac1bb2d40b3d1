/*
 * Turns TI-TXT text into bytes at addresses, line by line. A trimmed line is an end mark, an
 * address or data; the address an @ line sets carries over from one data line to the next, moved
 * on by the bytes added. A data line goes to the sink after all of it has been parsed, so a faulty
 * one adds nothing. The first fault ends the reading with a message and a line number, while the
 * bytes of earlier lines are already in the sink.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Rows.h"
#include "base/Text.h"
#include "records/HexFields.h"
#include "records/ImageBuilder.h"
#include "records/LineReader.h"
#include "records/formats/FormatRows.h"

// TI-TXT: "@ADDRESS" in hex where a run starts, then its bytes as hex pairs
// separated by blanks, any number a line, and "q" at the end.

namespace {

bool Blank(char c) { return c == ' ' || c == '\t'; }

class TitxtReader final : public FormatReader {
 public:
  ScanResult Read(LineReader& input, ImageBuilder& sink) override;
};

ScanResult TitxtReader::Read(LineReader& input, ImageBuilder& sink) {
  ScanResult result;
  input.EndLinesAtCr();
  // Empty until an @ line is read, so that data before it can be refused. With 64 bits it can
  // stand at 0x100000000 after a byte at 0xFFFFFFFF, where 32 bits would wrap to 0.
  std::optional<std::uint64_t> address;
  std::uint64_t runStart = 0;  // the last @ADDRESS
  std::vector<std::uint8_t> bytes;
  auto fail = [&](std::string reason) {
    result.failure = std::move(reason);
    result.failureLine = input.LineNumber();
    return result;
  };
  std::string_view raw;
  while (input.Next(raw)) {
    std::string_view line = input.Stripped(raw);
    while (!line.empty() && Blank(line.back())) line.remove_suffix(1);
    while (!line.empty() && Blank(line.front())) line.remove_prefix(1);
    if (line.empty()) continue;
    if (line[0] == 'q' || line[0] == 'Q') {
      if (line.size() > 1) return fail("text after the end mark q.");
      // Nothing after it is read; what there is is said.
      const std::uint64_t at = input.LineNumber();
      // Lines of blanks are not counted, so empty lines after the q give no note.
      std::uint64_t after = 0;
      while (input.Next(raw))
        if (input.Stripped(raw).find_first_not_of(" \t") != std::string_view::npos) ++after;
      if (after)
        result.notes.push_back({at, std::to_string(after) + (after == 1 ? " line" : " lines") +
                                        " after the end mark q ignored.", true});
      return result;
    }
    if (line[0] == '@') {
      std::uint64_t value = 0;
      std::size_t digits = 0;
      for (std::size_t i = 1; i < line.size(); ++i, ++digits) {
        const unsigned d = hex::kDigit[static_cast<unsigned char>(line[i])];
        if (d > 15) return fail(std::string(1, '\'').append(line) + "' is no address: @ takes hex digits.");
        value = value << 4 | d;
        // Tested at each digit, so value cannot overflow however long the line is: @100000000 is
        // 0x10000000 after eight digits and fails at the ninth. Leading zeros do not count against
        // the limit.
        if (value > 0xFFFFFFFF) return fail("the address " + std::string(line.substr(1)) + " lies past 0xFFFFFFFF.");
      }
      if (digits == 0) return fail("@ without an address.");
      address = value;
      runStart = value;
      continue;
    }
    bytes.clear();
    for (std::size_t i = 0; i < line.size();) {
      if (Blank(line[i])) {
        ++i;
        continue;
      }
      // A single character left at the line's end has no partner: 0x100 makes the test below
      // refuse it without reading past the line.
      const unsigned b = i + 1 < line.size() ? hex::Pair(line.data() + i) : 0x100;
      // "F0 3B" gives two bytes; "F03B" fails, as the first pair is followed by '3' and not by a
      // blank.
      if (b > 0xFF || (i + 2 < line.size() && !Blank(line[i + 2])))
        return fail(std::string(1, '\'').append(line.substr(i, std::min<std::size_t>(8, line.size() - i))) +
                    "' is no byte: a data line holds hex pairs separated by blanks.");
      bytes.push_back(static_cast<std::uint8_t>(b));
      i += 2;
    }
    if (!address) return fail("data before the first @ADDRESS line.");
    // The sum is the address after the last byte: 16 bytes at 0xFFFFFFF0 make 0x100000000 and
    // pass, 17 fail.
    if (*address + bytes.size() > std::uint64_t{0xFFFFFFFF} + 1)
      return fail("the data from @" + HexText(runStart, 1, "") + " on reaches past 0xFFFFFFFF.");
    sink.Add(*address, bytes.data(), bytes.size());
    *address += bytes.size();
  }
  // A missing q is a note and no failure: the bytes read so far stand.
  result.notes.push_back({input.LineNumber(), "the file ends without its end mark q.", true});
  return result;
}

std::unique_ptr<FormatReader> MakeTitxt(const ImageOptions&, const FormatRow&) { return std::make_unique<TitxtReader>(); }

}  // namespace

// Never guessed from a name: ".txt" means anything.
TABULATRIX_ROW(FormatRow, kTitxtFormat, 60);
const FormatRow kTitxtFormat{.name = "titxt",
                             .helpText = "titxt",
                             .recordMark = '@',
                             .make = MakeTitxt,
                             .toolLines = true,
                             .recordsName = "TI-TXT lines"};

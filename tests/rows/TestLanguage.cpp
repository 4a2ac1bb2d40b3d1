// A test-only output language, "hexlines": the image as runs of hex
// digits, and its command -zhex.

#include <cctype>
#include <string>

#include "TestRows.h"
#include "base/Rows.h"
#include "languages/Language.h"
#include "session/CommandTable.h"

namespace {

void Render(const RenderInput& in, TextLines& out) {
  static constexpr char kUpper[] = "0123456789ABCDEF";
  static constexpr char kLower[] = "0123456789abcdef";
  const char* digits = in.options.added.count("-zlower") ? kLower : kUpper;
  out.Add(std::string(in.indent, ' ') + in.name + ":");
  const std::size_t per = in.perLine ? in.perLine : in.bytes.size();
  for (std::size_t i = 0; i < in.bytes.size(); i += per) {
    std::string line(in.indent, ' ');
    for (std::size_t k = i; k < i + per && k < in.bytes.size(); ++k) {
      line += digits[in.bytes[k] >> 4];
      line += digits[in.bytes[k] & 15];
    }
    out.Add(line);
  }
}

}  // namespace

// Its one command is a row of its own.
TABULATRIX_ROW(Language, kHexLines, 1000);
const Language kHexLines{.name = "hexlines", .style = ArrayStyle::C, .defaultType = "byte", .takes = kLowerDigits,
                         .render = Render};
TABULATRIX_ROW(CommandRow, kHexCommand, 1000);
const CommandRow kHexCommand{"-zhex", "Start mhx-to-hexlines conversion (test)", &kRecordSource, {&kHexLines, nullptr}};

// A test-only output language, "hexlines": the image as runs of hex
// digits, and its command -zhex.

#include <cctype>
#include <string>

#include "TestRows.h"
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

const Language kHexLines{"hexlines", ArrayStyle::C, "byte", kLowerDigits, Render};
const CommandRow kHexCommand{"-zhex", "Start mhx-to-hexlines conversion (test)", &kRecordSource,
                             {&kHexLines, nullptr}};

// Its rows.
const bool kAdded = (AddLanguage(kHexLines), AddCommand(kHexCommand), true);

}  // namespace

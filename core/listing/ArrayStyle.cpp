#include "listing/ArrayStyle.h"

ArrayStyle::ArrayStyle(std::string_view before, std::string_view after, std::string_view end,
                       std::string_view opening, std::string_view closing, std::string_view prefix)
    : headerBefore(before), headerAfter(after), headerEnd(end), open(opening), close(closing),
      further(kSeparator.size() + prefix.size() + 2) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  table_.reserve(256 * further);
  for (int b = 0; b < 256; ++b) {
    table_.insert(table_.end(), kSeparator.begin(), kSeparator.end());
    table_.insert(table_.end(), prefix.begin(), prefix.end());
    table_.push_back(kDigits[b >> 4]);
    table_.push_back(kDigits[b & 15]);
  }
}

const ArrayStyle& ArrayStyle::Pascal() {
  static const ArrayStyle style("", " : Array[1..", "] of byte =", "(", ");", "$");
  return style;
}

const ArrayStyle& ArrayStyle::C() {
  static const ArrayStyle style("const unsigned char ", "[", "] =", "{", "};", "0x");
  return style;
}

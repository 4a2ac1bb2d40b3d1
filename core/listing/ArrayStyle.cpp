/*
 * Builds, once per style, the text of all 256 byte values, so that a value can be copied rather
 * than formatted. Each style is a function-local static made on first call, and its string views
 * point at literals, which outlive it. Hex styles with entries of up to eight characters also get
 * tables that lay out sixteen values at a time.
 */
#include "listing/ArrayStyle.h"

// An entry's width counts its separator: C's ", " and "0x" with two digits make 6, a lone octal
// escape makes 4.
ArrayStyle::ArrayStyle(const Literals& l, bool octal)
    : headerBefore(l.before), headerAfter(l.after), headerEnd(l.end), open(l.opening), close(l.closing),
      separator(l.separator), linePrefix(l.linePrefix), moreSuffix(l.moreSuffix), lastSuffix(l.lastSuffix),
      further(l.separator.size() + l.prefix.size() + (octal ? 3 : 2)) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  table_.reserve(256 * further);
  for (unsigned b = 0; b < 256; ++b) {
    table_.insert(table_.end(), l.separator.begin(), l.separator.end());
    table_.insert(table_.end(), l.prefix.begin(), l.prefix.end());
    if (octal) {
      // Byte 200 gives the digits 3, 1, 0: the top two bits, then three and three.
      table_.push_back(kDigits[b >> 6]);
      table_.push_back(kDigits[(b >> 3) & 7]);
      table_.push_back(kDigits[b & 7]);
    } else {
      table_.push_back(kDigits[b >> 4]);
      table_.push_back(kDigits[b & 15]);
    }
  }
  // Shapes has room for eight blocks of 16 bytes, so a wider entry would run past them.
  if (octal || further > 8) return;
  Shapes s{};
  const std::size_t prefix = l.prefix.size();
  for (std::size_t p = 0; p < 16 * further; ++p) {
    // With C's width of 6, p = 20 is value 3 at offset 2: its high digit, in block 1 at byte 4.
    const std::size_t value = p / further, at = p % further;
    std::uint8_t& high = s.high[p / 16][p % 16];
    std::uint8_t& low = s.low[p / 16][p % 16];
    std::uint8_t& fixed = s.fixed[p / 16][p % 16];
    high = low = 0x80;
    fixed = 0;
    if (at < prefix)
      fixed = static_cast<std::uint8_t>(l.prefix[at]);
    else if (at == prefix)
      high = static_cast<std::uint8_t>(value);
    else if (at == prefix + 1)
      low = static_cast<std::uint8_t>(value);
    else
      fixed = static_cast<std::uint8_t>(l.separator[at - prefix - 2]);
  }
  shapes_.push_back(s);
}

const ArrayStyle& ArrayStyle::Pascal() {
  static const ArrayStyle style({"", " : Array[1..", "] of byte =", "(", ");", ", ", "$", "", ",", ""});
  return style;
}

const ArrayStyle& ArrayStyle::C() {
  static const ArrayStyle style({"const unsigned char ", "[", "] =", "{", "};", ", ", "0x", "", ",", ""});
  return style;
}

const ArrayStyle& ArrayStyle::AsmAscii() {
  // Each piece is a directive of its own, so both suffixes just close the quotes.
  static const ArrayStyle style({"", "", "", "", "", "", "\\", ".ascii \"", "\"", "\""}, true);
  return style;
}

const ArrayStyle& ArrayStyle::CLiteral() {
  static const ArrayStyle style({"const unsigned char ", "[", "] =", "", "", "", "\\", "\"", "\"", "\";"}, true);
  return style;
}

#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The literals that tell one form of array text from another, and its
// values ready to copy: entry b is the separator, then the value's text
// (the prefix and two upper-case hex digits, or an octal escape).
class ArrayStyle {
 public:
  static const ArrayStyle& Pascal();
  static const ArrayStyle& C();
  // C string-literal pieces, a value line each: "\ooo" escapes, which take
  // exactly three digits, so none runs into the next.
  static const ArrayStyle& CLiteral();
  // GNU assembler .ascii pieces, a value line each, the same escapes.
  static const ArrayStyle& AsmAscii();

  std::string_view headerBefore;  // before the name
  std::string_view headerAfter;   // between the name and n
  std::string_view headerEnd;     // after n
  std::string_view open;          // the opening line; empty: none
  std::string_view close;         // the closing line; empty: none
  std::string_view separator;     // before every value but a line's first
  std::string_view linePrefix;    // after the indent of a value line
  std::string_view moreSuffix;    // the end of a value line that is not the last
  std::string_view lastSuffix;    // the end of the last value line
  std::size_t further;            // width of one entry with its separator
  // Width of a line's first value, which has no separator.
  std::size_t First() const { return further - separator.size(); }
  const char* Entry(std::uint8_t b) const { return table_.data() + b * further; }

  // Sixteen values' text in `further` blocks of 16 bytes, value first (the
  // prefix, the digits, then the separator), for a hex form of up to eight
  // characters a value: for block k, which of the 16 high digits, which of
  // the low digits (0x80: neither) and which fixed character each byte
  // takes. Empty for the others.
  struct Shapes {
    std::uint8_t high[8][16];
    std::uint8_t low[8][16];
    std::uint8_t fixed[8][16];
  };
  const Shapes* HexShapes() const { return shapes_.empty() ? nullptr : shapes_.data(); }

 private:
  struct Literals {
    std::string_view before, after, end, opening, closing, separator, prefix, linePrefix, moreSuffix, lastSuffix;
  };
  explicit ArrayStyle(const Literals& l, bool octal = false);
  std::vector<char> table_;
  std::vector<Shapes> shapes_;
};

/*
 * Reads integers from text in decimal or prefixed hexadecimal form. Digits strips the blanks and
 * the prefix and tells which form it is, and the parsers then accept the rest only if every
 * character is a digit of that form. The output value is written on success alone, so a caller's
 * default survives a failure.
 */
#include "base/IntParse.h"

#include "base/Errors.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseHex(std::string_view digits, std::int32_t& value) {
  if (digits.empty()) return false;
  std::uint32_t v = 0;
  int significant = 0;
  for (char c : digits) {
    int d = HexDigit(c);
    if (d < 0) return false;
    // Leading zeros are free: "$0000FFFFFFFF" has eight significant digits and gives -1, while
    // "$100000000" has nine and is refused.
    if (significant > 0 || d != 0) ++significant;
    if (significant > 8) return false;
    v = (v << 4) | static_cast<std::uint32_t>(d);
  }
  value = static_cast<std::int32_t>(v);
  return true;
}

bool ParseDecimal(std::string_view text, std::int32_t& value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (text.empty()) return false;
  // The negative side reaches one further, so "-2147483648" is valid. Checking after each digit
  // also keeps v far from overflowing 64 bits, and the negation below is done in 64 bits because
  // 2147483648 does not fit in 32.
  const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
  std::uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
    if (v > limit) return false;
  }
  value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
  return true;
}

// The text after its leading blanks; `hex` says whether it began with a
// hexadecimal prefix, which is then taken off.
std::string_view Digits(std::string_view text, bool& hex) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  std::string_view rest = text.substr(i);
  hex = true;
  if (!rest.empty() && (rest[0] == '$' || rest[0] == 'x' || rest[0] == 'X')) return rest.substr(1);
  // A leading zero without an x stays decimal, so "010" is 10. A lone "0x" leaves no digits, which
  // the callers refuse.
  if (rest.size() >= 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) return rest.substr(2);
  hex = false;
  return rest;
}

}  // namespace

bool TryParseInt(std::string_view text, std::int32_t& value) {
  bool hex;
  const std::string_view rest = Digits(text, hex);
  if (rest.empty() && !hex) return false;
  return hex ? ParseHex(rest, value) : ParseDecimal(rest, value);
}

bool TryParseUnsigned64(std::string_view text, std::uint64_t& value) {
  bool hex;
  const std::string_view digits = Digits(text, hex);
  if (digits.empty()) return false;
  const unsigned base = hex ? 16 : 10;
  std::uint64_t v = 0;
  for (char c : digits) {
    const int d = HexDigit(c);
    // HexDigit serves both bases, so 'A' in a decimal text is caught by the comparison with base;
    // a sign is no digit at all.
    if (d < 0 || static_cast<unsigned>(d) >= base) return false;
    // The test is made before multiplying, which could wrap. After 1844674407370955161 a decimal 5
    // still fits, giving 2^64 - 1, but a 6 is refused.
    if (v > (UINT64_MAX - static_cast<unsigned>(d)) / base) return false;
    v = v * base + static_cast<unsigned>(d);
  }
  value = v;
  return true;
}

std::string InvalidIntegerMessage(std::string_view text) {
  std::string message = "'";
  message += text;
  message += "' is not a valid integer value";
  return message;
}

std::int32_t ParseInt(std::string_view text) {
  std::int32_t value = 0;
  if (!TryParseInt(text, value)) throw ConversionError(InvalidIntegerMessage(text));
  return value;
}

// The integer rule against an independent reading of it.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Errors.h"
#include "base/IntParse.h"

namespace {

// An empty text is refused, so a lone sign, $ or 0x is no number.
bool IsDigits(std::string_view s, bool hex) {
  if (s.empty()) return false;
  for (char c : s)
    if (!(c >= '0' && c <= '9') && !(hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))) return false;
  return true;
}

// Leading blanks; then [+-]digits in range, or $|x|X|0x|0X and at most eight
// significant hex digits; nothing else.
bool Reference(std::string_view text, std::int32_t& value) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  std::string_view hex;
  if (text.starts_with("0x") || text.starts_with("0X"))
    hex = text.substr(2);
  else if (text.starts_with("$") || text.starts_with("x") || text.starts_with("X"))
    hex = text.substr(1);
  else {
    // A sign is taken only on this branch, so -$1 fails: its $ is no decimal digit.
    std::string_view digits = text;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
    if (!IsDigits(digits, false)) return false;
    while (digits.size() > 1 && digits[0] == '0') digits.remove_prefix(1);
    // Twelve digits fit a long long, so from_chars cannot overflow and the range check below
    // decides: -2147483648 passes, 2147483648 does not.
    if (digits.size() > 12) return false;
    long long v = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (text[0] == '-') v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    value = static_cast<std::int32_t>(v);
    return true;
  }
  if (!IsDigits(hex, true)) return false;
  while (hex.size() > 1 && hex[0] == '0') hex.remove_prefix(1);
  if (hex.size() > 8) return false;
  std::uint32_t v = 0;
  std::from_chars(hex.data(), hex.data() + hex.size(), v, 16);
  // Eight hex digits give a bit pattern, not a magnitude: $FFFFFFFF is -1 and $80000000 the lowest
  // value.
  value = static_cast<std::int32_t>(v);
  return true;
}

}  // namespace

// Holds TryParseInt and ParseInt to Reference: both must accept the same texts with the same
// value, and ParseInt must throw on the rest.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::int32_t want = 0;
  bool valid = Reference(text, want);
  std::int32_t got = 0;
  if (TryParseInt(text, got) != valid || (valid && got != want)) std::abort();
  try {
    if (ParseInt(text) != want || !valid) std::abort();
  } catch (const ConversionError& e) {
    if (valid) std::abort();
    // A text with a NUL is exempt, since a message read as a C string ends there.
    if (text.find('\0') == std::string_view::npos && e.what() != InvalidIntegerMessage(text)) std::abort();
  }
  if (valid) {
    // Both written forms of the value read back.
    char hex[16];
    // The cast prints a negative value as its 32 bits, -1 as $FFFFFFFF: at most ten characters
    // with the closing NUL.
    std::snprintf(hex, sizeof hex, "$%X", static_cast<std::uint32_t>(want));
    if (ParseInt(std::to_string(want)) != want || ParseInt(hex) != want) std::abort();
  }
  return 0;
}

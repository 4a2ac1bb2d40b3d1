/*
 * Builds small texts for messages and switch matching; each function returns a new string and
 * keeps no state.
 */
#include "base/Text.h"

#include <cstdio>

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string HexText(std::uint64_t value, int digits, std::string_view prefix) {
  // Room for the 16 digits of the largest value and for a `digits` of up to 23.
  char text[24];
  std::snprintf(text, sizeof text, "%0*llX", digits, static_cast<unsigned long long>(value));
  return std::string(prefix) + text;
}

std::string JoinedWords(const std::vector<std::string>& words, std::string_view last) {
  std::string text;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += i + 1 == words.size() ? last : std::string_view(", ");
    text += words[i];
  }
  return text;
}

std::string WithControlsEscaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    // Unsigned, as bytes from 0x80 would be negative in a signed char and pass for controls.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F)
      out += "\\x" + HexText(byte, 2, "");
    else
      out += c;
  }
  return out;
}

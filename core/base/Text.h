#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The text services the messages and switches share.

// A to Z lower-cased, every other byte kept.
std::string LowerAscii(std::string_view text);
// "a, b or c": the words with ", " between, `last` before the last one.
std::string JoinedWords(const std::vector<std::string>& words, std::string_view last);

// The text with its control bytes (below 0x20, and 0x7F) as \xHH, so that a
// message quoting a file's bytes shows them.
std::string WithControlsEscaped(std::string_view text);

// `value` in upper-case hexadecimal with at least `digits` digits, after
// `prefix`: HexText(0x3F, 2) is "0x3F", HexText(0x100, 8, "$") "$00000100".
std::string HexText(std::uint64_t value, int digits, std::string_view prefix = "0x");

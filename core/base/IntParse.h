#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The one rule by which a text becomes an integer: optional leading blanks,
// then either an optional sign and decimal digits within the 32-bit range,
// or one of the prefixes "$", "x", "X", "0x", "0X" and up to eight
// significant hexadecimal digits (the value is the 32-bit pattern). Nothing
// may follow the digits. Throws ConversionError
// "'<text>' is not a valid integer value" otherwise.
std::int32_t ParseInt(std::string_view text);

// The same rule without the throw: false when the text is not valid.
bool TryParseInt(std::string_view text, std::int32_t& value);

// The same forms as an unsigned value of up to 64 bits: decimal digits
// without a sign, or a hexadecimal prefix and digits, up to 2^64 - 1.
bool TryParseUnsigned64(std::string_view text, std::uint64_t& value);

// The message ParseInt throws for `text`.
std::string InvalidIntegerMessage(std::string_view text);

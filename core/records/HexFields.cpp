#include "records/HexFields.h"

#include <string>

#include "base/Errors.h"
#include "base/IntParse.h"
#include "base/Text.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TABULATRIX_HEX_SSE2 1
#endif

namespace hex {

void FieldError(std::string_view line, std::size_t index) {
  std::string text = "$";
  if (index < line.size()) text += WithControlsEscaped(line.substr(index, 2));
  throw ConversionError(InvalidIntegerMessage(text));
}

unsigned Field(std::string_view line, std::size_t col) {
  std::size_t i = col - 1;
  unsigned v = kBad;
  if (i + 1 < line.size())
    v = Pair(line.data() + i);
  else if (i < line.size())
    v = kDigit[static_cast<unsigned char>(line[i])];
  if (v > 0xFF) FieldError(line, i);
  return v;
}

namespace {

bool DecodeScalar(const char* text, std::size_t n, std::uint8_t* out) {
  unsigned bad = 0;
  for (std::size_t k = 0; k < n; ++k) {
    unsigned v = Pair(text + 2 * k);
    bad |= v;
    out[k] = static_cast<std::uint8_t>(v);
  }
  return bad <= 0xFF;
}

}  // namespace

#ifdef TABULATRIX_HEX_SSE2
// Sixteen characters at a time: the text of a whole record decodes in a few
// steps, which is most of the work of loading a record file.
bool Decode(const char* text, std::size_t n, std::uint8_t* out) {
  // Unsigned "below" through the signed compare: both sides with the sign
  // bit flipped.
  const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i tenBiased = _mm_set1_epi8(static_cast<char>(10 ^ 0x80));
  const __m128i sixBiased = _mm_set1_epi8(static_cast<char>(6 ^ 0x80));
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i a = _mm_set1_epi8('a');
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i ten = _mm_set1_epi8(10);
  const __m128i lowByte = _mm_set1_epi16(0x00FF);
  if (n < 8) return DecodeScalar(text, n, out);
  __m128i good = _mm_set1_epi8(-1);
  // Eight bytes a step; a rest of fewer is the last eight again, decoded
  // over the ones before it.
  for (std::size_t step = 0; step < n; step += 8) {
    const std::size_t k = step + 8 <= n ? step : n - 8;
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 2 * k));
    __m128i d = _mm_sub_epi8(c, zero);                           // '0'..'9' -> 0..9
    __m128i l = _mm_sub_epi8(_mm_or_si128(c, caseBit), a);      // 'a'..'f', 'A'..'F' -> 0..5
    __m128i isDigit = _mm_cmpgt_epi8(tenBiased, _mm_xor_si128(d, bias));
    __m128i isLetter = _mm_cmpgt_epi8(sixBiased, _mm_xor_si128(l, bias));
    good = _mm_and_si128(good, _mm_or_si128(isDigit, isLetter));
    __m128i v = _mm_or_si128(_mm_and_si128(isDigit, d), _mm_and_si128(isLetter, _mm_add_epi8(l, ten)));
    // Each 16-bit lane holds the high digit in its low byte.
    __m128i bytes = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(v, lowByte), 4), _mm_srli_epi16(v, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(bytes, bytes));
  }
  return _mm_movemask_epi8(good) == 0xFFFF;
}
#else
bool Decode(const char* text, std::size_t n, std::uint8_t* out) { return DecodeScalar(text, n, out); }
#endif

}  // namespace hex

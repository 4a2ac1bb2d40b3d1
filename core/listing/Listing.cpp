/*
 * Makes the lines of an array declaration or a binary preview from an image's bytes, for a given
 * line number or character range. A factory fixes the frame and the style, then Shape sets the
 * grid of values, from which the other methods work out line kinds, lengths and byte offsets by
 * arithmetic. AppendPart cuts a range out of one line, while Write puts whole lines into a
 * ChunkWriter and turns to AppendPart for long ones. The computed lengths and the written
 * characters must agree exactly, since Write asks for room by the former.
 */
#include "listing/Listing.h"

#include <algorithm>
#include <cstring>

#include "listing/IndentedText.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define TABULATRIX_FORMAT_SSSE3 1
#endif

namespace {

std::string_view kPreviewOpen = "(";
std::string_view kPreviewClose = ");";

bool Ascii(std::string_view text) {
  // The cast matters where char is signed: a byte such as 0xE9 would otherwise be negative and
  // pass the comparison.
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// The values of one line: the first without its separator, then whole
// entries of W characters, S of them the separator.
template <std::size_t W, std::size_t S>
char* PutValues(char* q, const ArrayStyle& style, const std::uint8_t* in, std::size_t count) {
  // An entry begins with its separator, so the first value skips S characters: for 5 and 2 it
  // copies 3, and each further value copies 5. in[0] is read without a test, so count must be at
  // least 1.
  constexpr std::size_t kFirst = W - S;
  std::memcpy(q, style.Entry(in[0]) + S, kFirst);
  q += kFirst;
  for (std::size_t i = 1; i < count; ++i) {
    std::memcpy(q, style.Entry(in[i]), W);
    q += W;
  }
  return q;
}

// A width known when compiled copies in one move: the widths of the forms
// the languages have (Pascal's "$AB, ": 5 and 2; C's "0xAB, ": 6 and 2;
// the string literal's "\ooo": 4 and 0). Any other form takes the loop.
char* PutValuesAnyWidth(char* q, const ArrayStyle& style, const std::uint8_t* in, std::size_t count) {
  const std::size_t separator = style.separator.size();
  if (style.further == 5 && separator == 2) return PutValues<5, 2>(q, style, in, count);
  if (style.further == 6 && separator == 2) return PutValues<6, 2>(q, style, in, count);
  if (style.further == 4 && separator == 0) return PutValues<4, 0>(q, style, in, count);
  std::memcpy(q, style.Entry(in[0]) + separator, style.First());
  q += style.First();
  for (std::size_t i = 1; i < count; ++i, q += style.further) std::memcpy(q, style.Entry(in[i]), style.further);
  return q;
}

#ifdef TABULATRIX_FORMAT_SSSE3
// Sixteen values a step, by the style's shapes: their digits looked up in
// one register each, then put in place with the fixed characters. Writes
// whole steps, so up to 15 values' text past the last (ChunkWriter::kSlack).
template <std::size_t W>
__attribute__((target("ssse3"))) char* PutHexSteps(char* q, const ArrayStyle& style, const std::uint8_t* in,
                                                   std::size_t count) {
  const ArrayStyle::Shapes& s = *style.HexShapes();
  const __m128i digits = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F');
  const __m128i nibble = _mm_set1_epi8(0x0F);
  for (std::size_t i = 0; i < count; i += 16) {
    std::uint8_t last[16] = {};
    const std::uint8_t* from = in + i;
    if (count - i < 16) {
      // No read past the image's end.
      std::memcpy(last, from, count - i);
      from = last;
    }
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    // The shift works on 16-bit lanes and brings in bits of the neighbouring byte, which the mask
    // clears: 0xA7 gives index 10 for the high digit and 7 for the low one.
    const __m128i high = _mm_shuffle_epi8(digits, _mm_and_si128(_mm_srli_epi16(bytes, 4), nibble));
    const __m128i low = _mm_shuffle_epi8(digits, _mm_and_si128(bytes, nibble));
    char* out = q + i * W;
    for (std::size_t k = 0; k < W; ++k) {
      // Register k holds characters 16k to 16k + 15 of the step's 16 * W. A shuffle index with its
      // top bit set yields zero, so OR can merge the three parts as long as just one of them fills
      // a place.
      const __m128i text = _mm_or_si128(
          _mm_or_si128(_mm_shuffle_epi8(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.high[k]))),
                       _mm_shuffle_epi8(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.low[k])))),
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.fixed[k])));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * k), text);
    }
  }
  // In this layout the separator follows its value, so the one after the last value is cut off: 4
  // values of 6 with a separator of 2 end at 22, the same as 4 + 3 * 6.
  return q + count * W - style.separator.size();
}

// PutHexSteps alone carries the SSSE3 target attribute, so the CPU has to be asked at run time
// before it is called. The answer is kept after the first call.
bool HasSsse3() {
  static const bool has = __builtin_cpu_supports("ssse3");
  return has;
}
#endif

// A line's values into room with ChunkWriter::kSlack bytes after it.
char* PutLineValues(char* q, const ArrayStyle& style, const std::uint8_t* in, std::size_t count) {
#ifdef TABULATRIX_FORMAT_SSSE3
  // The hex forms of Pascal (5 characters a value) and C (6).
  if (style.HexShapes() && HasSsse3()) {
    if (style.further == 6) return PutHexSteps<6>(q, style, in, count);
    if (style.further == 5) return PutHexSteps<5>(q, style, in, count);
  }
#endif
  return PutValuesAnyWidth(q, style, in, count);
}

}  // namespace

Listing Listing::Array(const ArrayStyle& style, ImageView image, std::string_view name, std::size_t indent,
                       std::size_t perLine) {
  std::string header = std::string(style.headerBefore) + std::string(name) + std::string(style.headerAfter) +
                       std::to_string(image.size) + std::string(style.headerEnd);
  return ArrayWithHeader(style, std::move(image), std::move(header), indent, perLine);
}

Listing Listing::ArrayWithHeader(const ArrayStyle& style, ImageView image, std::string header, std::size_t indent,
                                 std::size_t perLine) {
  Listing l;
  // Only the address is kept, so the style must outlive the listing and its copies.
  l.style_ = &style;
  l.header_ = std::move(header);
  l.headerAscii_ = Ascii(l.header_);
  l.firstValueLine_ = style.open.empty() ? 1 : 2;
  l.closeLine_ = !style.close.empty();
  l.Shape(std::move(image), indent, perLine);
  return l;
}

Listing Listing::Preview(ImageView image, std::size_t indent, std::size_t perLine) {
  Listing l;
  l.header_ = "Binary-File[1.." + std::to_string(image.size) + "] :";
  l.Shape(std::move(image), indent, perLine);
  return l;
}

void Listing::Shape(ImageView image, std::size_t indent, std::size_t perLine) {
  image_ = std::move(image);
  indent_ = indent;
  // 0 values a line: all of them on one.
  per_ = perLine > 0 ? perLine : (image_.size ? image_.size : 1);
  // Rounded up: 20 bytes at 16 a line make (20 + 15) / 16 = 2 lines. An empty image has none,
  // which leaves just the frame.
  valueLines_ = (image_.size + per_ - 1) / per_;
}

// The last value line may be short: with 20 bytes at 16 a line it holds 20 - 16 = 4. Past the
// values the subtraction would wrap, so callers test IsValueLine first.
std::size_t Listing::ValueCount(std::size_t line) const { return std::min(per_, image_.size - FirstValue(line)); }

std::string_view Listing::Frame(std::size_t i) const {
  if (i == 0) return header_;
  if (i == 1 && firstValueLine_ == 2) return style_ ? style_->open : kPreviewOpen;
  return style_ ? style_->close : kPreviewClose;
}

std::size_t Listing::LineLength(std::size_t i) const {
  if (!IsValueLine(i)) return indent_ + Frame(i).size();
  return indent_ + Prefix().size() + ValuesWidth(ValueCount(i)) + Suffix(i).size();
}

std::size_t Listing::Longest() const {
  std::size_t longest = 0;
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, Count() - 1}) longest = std::max(longest, LineLength(i));
  // The first value line is a full one where any is.
  if (valueLines_) longest = std::max(longest, LineLength(firstValueLine_));
  return longest;
}

void Listing::AppendPart(std::size_t i, std::size_t from, std::size_t to, std::string& out) const {
  to = std::min(to, LineLength(i));
  if (from >= to) return;
  if (!IsValueLine(i)) return AppendIndentedPart(indent_, Frame(i), from, to, out);
  const std::size_t count = ValueCount(i);
  const std::uint8_t* bytes = image_.data() + FirstValue(i);
  if (from < indent_) out.append(std::min(to, indent_) - from, ' ');
  if (to <= indent_) return;
  // Offsets in the part after the indent: the prefix, the values, the
  // suffix.
  const std::size_t a = from > indent_ ? from - indent_ : 0;
  const std::size_t b = to - indent_;
  const std::string_view prefix = Prefix();
  const std::size_t valuesEnd = prefix.size() + ValuesWidth(count);
  if (a < prefix.size()) out.append(prefix.substr(a, std::min(b, prefix.size()) - a));
  // The values' offsets [va, vb).
  const std::size_t va = std::max(a, prefix.size()) - prefix.size();
  // The inner min keeps the difference at 0 when the part ends inside the prefix, where a plain
  // subtraction would wrap.
  const std::size_t vb = std::min(b, valuesEnd) - std::min(std::min(b, valuesEnd), prefix.size());
  if (va < vb) {
    if (!style_) {
      out.append(reinterpret_cast<const char*>(bytes) + va, vb - va);
    } else {
      // Value v starts at 0 (v = 0) or at w0 + (v - 1) * further.
      const std::size_t further = style_->further;
      const std::size_t w0 = style_->First();
      auto valueAt = [&](std::size_t offset) {
        return offset < w0 ? 0 : std::min(count - 1, 1 + (offset - w0) / further);
      };
      // Only the values the part touches are made. In the C form (w0 = 4, further = 6) offset 5
      // gives value 1 + (5 - 4) / 6 = 1, whose entry begins at base 4 with its separator, so the
      // cut below starts at 5 - 4 = 1.
      const std::size_t v0 = valueAt(va);
      const std::size_t v1 = valueAt(vb - 1);
      const std::size_t base = v0 == 0 ? 0 : w0 + (v0 - 1) * further;
      std::string values;
      values.resize((v1 - v0 + 1) * further);
      char* q = values.data();
      if (v0 == 0) {
        // The exact writer is used here, not PutLineValues, because this string has no slack for
        // whole steps of 16 values.
        q = PutValuesAnyWidth(q, *style_, bytes, v1 + 1);
      } else {
        for (std::size_t v = v0; v <= v1; ++v, q += further) std::memcpy(q, style_->Entry(bytes[v]), further);
      }
      values.resize(static_cast<std::size_t>(q - values.data()));
      out.append(std::string_view(values).substr(va - base, vb - va));
    }
  }
  if (b > valuesEnd) {
    const std::string_view suffix = Suffix(i);
    const std::size_t sa = std::max(a, valuesEnd) - valuesEnd;
    out.append(suffix.substr(sa, b - valuesEnd - sa));
  }
}

std::uint64_t Listing::TextBytes(std::size_t first, std::size_t end, std::size_t lineEnd) const {
  std::uint64_t total = 0;
  end = std::min(end, Count());
  // Frame lines one by one; value lines by their count of bytes.
  for (std::size_t i = first; i < end; ++i) {
    if (IsValueLine(i)) {
      const std::size_t lastValue = std::min(end, firstValueLine_ + valueLines_);
      const std::uint64_t lines = lastValue - i;
      const std::uint64_t bytesIn =
          std::min<std::uint64_t>(image_.size, FirstValue(lastValue)) - std::uint64_t{FirstValue(i)};
      // A line's first value goes without a separator, hence one is taken off per line: 20 bytes
      // at 16 a line in the C form give 20 * 6 - 2 * 2 = 116, which is 94 + 22.
      const std::uint64_t values =
          style_ ? bytesIn * style_->further - style_->separator.size() * lines : bytesIn;
      total += lines * (indent_ + lineEnd + Prefix().size()) + values;
      if (style_) {
        // Every value line but the last ends in one suffix, the last in
        // the other.
        const std::size_t lastLine = firstValueLine_ + valueLines_ - 1;
        total += (std::min(lastValue, lastLine) - std::min(std::min(lastValue, lastLine), i)) *
                 style_->moreSuffix.size();
        if (lastValue > lastLine) total += style_->lastSuffix.size();
      }
      // The loop's own ++i then lands on the first line after the value lines just counted.
      i = lastValue - 1;
      continue;
    }
    total += LineLength(i) + lineEnd;
  }
  return total;
}

void Listing::Write(std::size_t first, std::size_t end, std::string_view lineEnd, ChunkWriter& out) const {
  end = std::min(end, Count());
  const std::size_t small = out.Chunk() / 2;
  for (std::size_t i = first; i < end; ++i) {
    const std::size_t length = LineLength(i);
    const bool values = IsValueLine(i);
    // A line over half a chunk goes out in parts through AppendPart, so it need not fit the buffer
    // whole.
    if (length + lineEnd.size() > small) {
      PutLongLine(out, indent_, length, lineEnd,
                  [&](std::size_t from, std::size_t to, std::string& part) { AppendPart(i, from, to, part); });
      continue;
    }
    char* p = out.Room(length + lineEnd.size());
    std::memset(p, ' ', indent_);
    char* q = p + indent_;
    if (!values) {
      std::string_view text = Frame(i);
      std::memcpy(q, text.data(), text.size());
      q += text.size();
    } else {
      const std::size_t start = FirstValue(i);
      const std::size_t count = ValueCount(i);
      if (!style_) {
        std::memcpy(q, image_.data() + start, count);
        q += count;
      } else {
        const std::string_view prefix = style_->linePrefix;
        const std::string_view suffix = Suffix(i);
        std::memcpy(q, prefix.data(), prefix.size());
        q = PutLineValues(q + prefix.size(), *style_, image_.data() + start, count);
        // The order counts: the SIMD writer may have left spare text where the suffix and the line
        // end belong, and these overwrite it. What still lies past q is not committed.
        std::memcpy(q, suffix.data(), suffix.size());
        q += suffix.size();
      }
    }
    std::memcpy(q, lineEnd.data(), lineEnd.size());
    q += lineEnd.size();
    out.Commit(static_cast<std::size_t>(q - p));
  }
}

#include "listing/Listing.h"

#include <algorithm>
#include <cstring>

namespace {

std::string_view kPreviewOpen = "(";
std::string_view kPreviewClose = ");";

bool Ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Appends characters [from, to) of `indent` blanks followed by `text`.
void AppendIndentedPart(std::size_t indent, std::string_view text, std::size_t from, std::size_t to,
                        std::string& out) {
  to = std::min(to, indent + text.size());
  if (from >= to) return;
  if (from < indent) out.append(std::min(to, indent) - from, ' ');
  if (to > indent) {
    std::size_t a = from > indent ? from - indent : 0;
    out.append(text.substr(a, to - indent - a));
  }
}

// The values of one line: the first without its ", ", then whole entries.
template <std::size_t W>
char* PutValues(char* q, const ArrayStyle& style, const std::uint8_t* in, std::size_t count) {
  constexpr std::size_t kFirst = W - ArrayStyle::kSeparator.size();
  std::memcpy(q, style.Entry(in[0]) + ArrayStyle::kSeparator.size(), kFirst);
  q += kFirst;
  for (std::size_t i = 1; i < count; ++i) {
    std::memcpy(q, style.Entry(in[i]), W);
    q += W;
  }
  return q;
}

char* PutValuesAnyWidth(char* q, const ArrayStyle& style, const std::uint8_t* in, std::size_t count) {
  if (style.further == 5) return PutValues<5>(q, style, in, count);
  if (style.further == 6) return PutValues<6>(q, style, in, count);
  std::memcpy(q, style.Entry(in[0]) + ArrayStyle::kSeparator.size(), style.First());
  q += style.First();
  for (std::size_t i = 1; i < count; ++i, q += style.further) std::memcpy(q, style.Entry(in[i]), style.further);
  return q;
}

}  // namespace

Listing Listing::Array(const ArrayStyle& style, ImageView image, std::string_view name, std::size_t indent,
                       std::size_t perLine) {
  Listing l;
  l.style_ = &style;
  l.header_ = std::string(style.headerBefore) + std::string(name) + std::string(style.headerAfter) +
              std::to_string(image.size) + std::string(style.headerEnd);
  l.headerAscii_ = Ascii(l.header_);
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
  valueLines_ = (image_.size + per_ - 1) / per_;
}

std::size_t Listing::ValueCount(std::size_t line) const { return std::min(per_, image_.size - FirstValue(line)); }

std::string_view Listing::Frame(std::size_t i) const {
  if (i == 0) return header_;
  if (i == 1) return style_ ? style_->open : kPreviewOpen;
  return style_ ? style_->close : kPreviewClose;
}

std::size_t Listing::LineLength(std::size_t i) const {
  if (!IsValueLine(i)) return indent_ + Frame(i).size();
  std::size_t count = ValueCount(i);
  if (!style_) return indent_ + count;
  return indent_ + style_->First() + (count - 1) * style_->further + (EndsWithComma(i) ? 1 : 0);
}

std::size_t Listing::Longest() const {
  std::size_t longest = 0;
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, Count() - 1}) longest = std::max(longest, LineLength(i));
  // The first value line is a full one where any is.
  if (valueLines_) longest = std::max(longest, LineLength(kFirstValueLine));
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
  // Offsets in the part after the indent.
  const std::size_t a = from > indent_ ? from - indent_ : 0;
  const std::size_t b = to - indent_;
  if (!style_) {
    out.append(reinterpret_cast<const char*>(bytes) + a, b - a);
    return;
  }
  // Value v starts at 0 (v = 0) or at w0 + (v - 1) * further.
  const std::size_t further = style_->further;
  const std::size_t w0 = style_->First();
  auto valueAt = [&](std::size_t offset) { return offset < w0 ? 0 : std::min(count - 1, 1 + (offset - w0) / further); };
  const std::size_t v0 = valueAt(a);
  const std::size_t v1 = valueAt(b - 1);
  const std::size_t base = v0 == 0 ? 0 : w0 + (v0 - 1) * further;
  std::string values;
  values.resize((v1 - v0 + 1) * further + 1);
  char* q = values.data();
  if (v0 == 0) {
    q = PutValuesAnyWidth(q, *style_, bytes, v1 + 1);
  } else {
    for (std::size_t v = v0; v <= v1; ++v, q += further) std::memcpy(q, style_->Entry(bytes[v]), further);
  }
  if (v1 == count - 1 && EndsWithComma(i)) *q++ = ',';
  values.resize(static_cast<std::size_t>(q - values.data()));
  out.append(std::string_view(values).substr(a - base, b - a));
}

std::uint64_t Listing::TextBytes(std::size_t first, std::size_t end, std::size_t lineEnd) const {
  std::uint64_t total = 0;
  end = std::min(end, Count());
  // Frame lines one by one; value lines by their count of bytes.
  for (std::size_t i = first; i < end; ++i) {
    if (IsValueLine(i)) {
      const std::size_t lastValue = std::min(end, kFirstValueLine + valueLines_);
      const std::uint64_t lines = lastValue - i;
      const std::uint64_t bytesIn =
          std::min<std::uint64_t>(image_.size, FirstValue(lastValue)) - std::uint64_t{FirstValue(i)};
      const std::uint64_t separators = style_ ? bytesIn * style_->further - ArrayStyle::kSeparator.size() * lines : bytesIn;
      total += lines * (indent_ + lineEnd) + separators;
      // The commas of the lines that have one.
      const std::size_t commaEnd = kFirstValueLine + CommaLines();
      if (commaEnd > i) total += std::min(lastValue, commaEnd) - i;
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
  std::string part;
  for (std::size_t i = first; i < end; ++i) {
    const std::size_t length = LineLength(i);
    const bool values = IsValueLine(i);
    if (length + lineEnd.size() > small) {
      // A line longer than a chunk: blanks, then its text in pieces.
      out.Blanks(std::min(indent_, length));
      for (std::size_t at = indent_; at < length; at += small) {
        part.clear();
        AppendPart(i, at, std::min(length, at + small), part);
        out.Put(part);
      }
      out.Put(lineEnd);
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
        q = PutValuesAnyWidth(q, *style_, image_.data() + start, count);
        if (EndsWithComma(i)) *q++ = ',';
      }
    }
    std::memcpy(q, lineEnd.data(), lineEnd.size());
    q += lineEnd.size();
    out.Commit(static_cast<std::size_t>(q - p));
  }
}

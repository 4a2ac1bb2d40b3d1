/*
 * Shows runs of an image as lines of hex words, with optional labels, between head and tail lines.
 * The constructor numbers the lines of the runs, and Locate turns a line number into either a
 * fixed text or a piece with the words to show; the lengths and the characters of a line both
 * start from its answer. These two sides must match exactly, since buffers are sized from the
 * computed lengths. Write makes a large text of short lines in blocks with workers, and other
 * texts line by line. The head comes first in the numbering, so setting it moves the numbers of
 * the lines after it.
 */
#include "listing/WordText.h"

#include "listing/Blocks.h"
#include "listing/HexPairs.h"
#include "listing/IndentedText.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::string_view kLabelEnd = " : ";

}  // namespace

WordText::WordText(const Form& form, ImageView image, std::vector<Run> runs, std::size_t indent, std::size_t perLine)
    : form_(form), image_(std::move(image)), indent_(indent), per_(perLine),
      lead_(std::string(form.separator) + std::string(form.prefix)) {
  // Starting at 1 keeps per_ from becoming 0 when no run holds a whole word; TextBytes and Write
  // divide by it.
  std::uint64_t most = 1;
  for (const Run& run : runs) most = std::max<std::uint64_t>(most, run.bytes / form_.words.bytes);
  // 0 words a line: each run's on one.
  if (per_ == 0) per_ = static_cast<std::size_t>(most);
  for (Run& run : runs) {
    Piece piece{std::move(run), runLines_, 0};
    // The division drops bytes too few for a word: a run of 10 bytes in words of 4 gives 2 words.
    piece.words = piece.run.bytes / form_.words.bytes;
    if (piece.words) {
      anyValues_ = true;
      // Each run with words moves this on, so it ends at the last value line of the text; a later
      // run without words leaves it alone. It is counted from the first line of the runs, without
      // the head.
      lastLine_ = runLines_ + piece.Lines(per_) - 1;
    }
    runLines_ += piece.Lines(per_);
    pieces_.push_back(std::move(piece));
  }
}

std::shared_ptr<WordText> WordText::OfImage(const Form& form, ImageView image, std::size_t indent, std::size_t perLine,
                                            std::vector<std::string> head, std::vector<std::string> tail) {
  const std::uint64_t size = image.size;
  auto text = std::make_shared<WordText>(form, std::move(image), std::vector<Run>{{0, size, {}, 0}}, indent, perLine);
  text->SetHead(std::move(head));
  text->SetTail(std::move(tail));
  return text;
}

WordText::Where WordText::Locate(std::size_t i) const {
  Where w;
  if (i < head_.size()) {
    w.text = &head_[i];
    return w;
  }
  i -= head_.size();
  if (i >= runLines_) {
    w.text = &tail_[i - runLines_];
    return w;
  }
  // A piece with no lines would share its firstLine with the next one; upper_bound goes past both,
  // so the step back finds the one that has the line.
  auto it = std::upper_bound(pieces_.begin(), pieces_.end(), i,
                             [](std::size_t line, const Piece& p) { return line < p.firstLine; });
  const Piece& piece = *(it - 1);
  std::size_t local = i - piece.firstLine;
  if (!piece.run.head.empty()) {
    if (local == 0) {
      w.text = &piece.run.head;
      return w;
    }
    --local;
  }
  w.piece = &piece;
  w.word = std::uint64_t{local} * per_;
  w.count = static_cast<std::size_t>(std::min<std::uint64_t>(per_, piece.words - w.word));
  w.last = anyValues_ && i == lastLine_;
  return w;
}

std::size_t WordText::ValueLineLength(std::size_t count, bool last) const {
  std::size_t n = indent_ + form_.linePrefix.size() + (last ? form_.lastSuffix : form_.moreSuffix).size();
  if (form_.labelDigits) n += form_.labelDigits + kLabelEnd.size();
  // Guarded because count - 1 would wrap at 0. For 4 words, entries of 6 with a separator of 2
  // make 4 * 6 + 3 * 2 = 30.
  if (count) n += count * Entry() + (count - 1) * form_.separator.size();
  return n;
}

std::size_t WordText::LineLength(std::size_t i) const {
  const Where w = Locate(i);
  if (w.text) return indent_ + w.text->size();
  return ValueLineLength(w.count, w.last);
}

std::size_t WordText::Longest() const {
  std::size_t longest = 0;
  for (const std::string& line : head_) longest = std::max(longest, indent_ + line.size());
  for (const std::string& line : tail_) longest = std::max(longest, indent_ + line.size());
  // One value line stands for each piece, since its first is its fullest, so the cost grows with
  // the runs and not with their lines. Write sizes its block buffers by the result, which
  // therefore must not fall short of any line.
  for (const Piece& piece : pieces_) {
    longest = std::max(longest, indent_ + piece.run.head.size());
    if (piece.words) longest = std::max(longest, ValueLineLength(std::min<std::uint64_t>(per_, piece.words), false));
  }
  if (anyValues_) longest = std::max(longest, ValueLineLength(Locate(head_.size() + lastLine_).count, true));
  return longest;
}

char* WordText::PutLabel(char* q, std::uint64_t index) const {
  // Highest digit first, cut to labelDigits: index 0x1A0 with 4 digits gives "01A0". More than 16
  // digits would shift a 64-bit value too far.
  for (unsigned k = form_.labelDigits; k-- > 0;) *q++ = kDigits[(index >> (4 * k)) & 15];
  std::memcpy(q, kLabelEnd.data(), kLabelEnd.size());
  return q + kLabelEnd.size();
}

namespace {


// The words' digits, most significant byte first, each after `lead` (the
// separator and the prefix; the first word's lead without the separator
// unless it continues a line).
template <unsigned W, bool Big>
char* PutWordsOf(char* q, const std::uint8_t* p, std::size_t count, std::string_view first, std::string_view lead) {
  for (std::size_t v = 0; v < count; ++v, p += W) {
    const std::string_view l = v == 0 ? first : lead;
    std::memcpy(q, l.data(), l.size());
    q += l.size();
    for (unsigned k = 0; k < W; ++k) {
      // The bytes 34 12 as a word of 2 give 3412 when big-endian and 1234 otherwise, where p[1] is
      // taken first.
      q = PutHexByte(q, p[Big ? k : W - 1 - k]);
    }
  }
  return q;
}

template <unsigned W>
char* PutWordsIn(bool big, char* q, const std::uint8_t* p, std::size_t count, std::string_view first,
                 std::string_view lead) {
  return big ? PutWordsOf<W, true>(q, p, count, first, lead) : PutWordsOf<W, false>(q, p, count, first, lead);
}

}  // namespace

char* WordText::PutWords(char* q, const Piece& piece, std::uint64_t from, std::size_t count, bool separated) const {
  const unsigned width = form_.words.bytes;
  const std::uint8_t* p = image_.data() + piece.run.offset + from * width;
  const std::string_view lead = lead_;
  const std::string_view first = separated ? lead : lead.substr(form_.separator.size());
  const bool big = form_.words.bigEndian;
  switch (width) {
    case 1: return PutWordsIn<1>(big, q, p, count, first, lead);
    case 2: return PutWordsIn<2>(big, q, p, count, first, lead);
    case 4: return PutWordsIn<4>(big, q, p, count, first, lead);
    // Any width but 1, 2 and 4 is read as 8 bytes a word.
    default: return PutWordsIn<8>(big, q, p, count, first, lead);
  }
}

void WordText::AppendPart(std::size_t i, std::size_t from, std::size_t to, std::string& out) const {
  const Where w = Locate(i);
  if (w.text) return AppendIndentedPart(indent_, *w.text, from, to, out);
  to = std::min(to, ValueLineLength(w.count, w.last));
  if (from >= to) return;
  if (from < indent_) out.append(std::min(to, indent_) - from, ' ');
  if (to <= indent_) return;
  // The line after its indent: the prefix and label, the words, the suffix.
  std::string lead(form_.linePrefix);
  if (form_.labelDigits) {
    lead.resize(lead.size() + form_.labelDigits + kLabelEnd.size());
    PutLabel(lead.data() + form_.linePrefix.size(), w.piece->run.label + w.word);
  }
  const std::size_t a = std::max(from, indent_) - indent_, b = to - indent_;
  if (a < lead.size()) out.append(std::string_view(lead).substr(a, std::min(b, lead.size()) - a));
  const std::size_t sep = form_.separator.size(), entry = Entry();
  const std::size_t valuesEnd = lead.size() + (w.count ? w.count * entry + (w.count - 1) * sep : 0);
  const std::size_t va = std::max(a, lead.size()) - lead.size();
  const std::size_t vb = std::min(b, valuesEnd) - std::min(std::min(b, valuesEnd), lead.size());
  if (va < vb) {
    // Word v begins at v * (entry + sep) - sep for v > 0, its separator first.
    auto wordAt = [&](std::size_t offset) { return std::min(w.count - 1, offset < entry ? 0 : 1 + (offset - entry) / (entry + sep)); };
    const std::size_t v0 = wordAt(va), v1 = wordAt(vb - 1);
    // For "1234 5678" (entry 4, separator 1) and the part [6, 9), both ends fall in word 1 and
    // base is 4. PutWords makes " 5678" with its separator, and the cut at 6 - 4 = 2 of length 3
    // gives "678".
    const std::size_t base = v0 == 0 ? 0 : entry + (v0 - 1) * (entry + sep);
    std::string values((v1 - v0 + 1) * (entry + sep), '\0');
    char* q = PutWords(values.data(), *w.piece, w.word + v0, v1 - v0 + 1, v0 > 0);
    values.resize(static_cast<std::size_t>(q - values.data()));
    out.append(std::string_view(values).substr(va - base, vb - va));
  }
  if (b > valuesEnd) {
    const std::string_view suffix = w.last ? form_.lastSuffix : form_.moreSuffix;
    const std::size_t sa = std::max(a, valuesEnd) - valuesEnd;
    out.append(suffix.substr(sa, b - valuesEnd - sa));
  }
}

std::uint64_t WordText::TextBytes(std::size_t first, std::size_t end, std::size_t lineEnd) const {
  std::uint64_t total = 0;
  end = std::min(end, Count());
  for (std::size_t i = first; i < end; ++i) {
    const Where w = Locate(i);
    if (w.piece && w.count == per_) {
      // The full lines of the piece from here on, all but the last at
      // once: the last may be the text's last value line.
      const std::uint64_t full = w.piece->words / per_ - w.word / per_;
      const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(full, end - i));
      if (take > 1) {
        total += static_cast<std::uint64_t>(take - 1) * (ValueLineLength(per_, false) + lineEnd);
        i += take - 2;
        continue;
      }
    }
    total += (w.text ? indent_ + w.text->size() : ValueLineLength(w.count, w.last)) + lineEnd;
  }
  return total;
}

std::size_t WordText::PutLine(std::size_t i, char* p) const {
  const Where w = Locate(i);
  std::memset(p, ' ', indent_);
  char* q = p + indent_;
  if (w.text) {
    std::memcpy(q, w.text->data(), w.text->size());
    return indent_ + w.text->size();
  }
  std::memcpy(q, form_.linePrefix.data(), form_.linePrefix.size());
  q += form_.linePrefix.size();
  if (form_.labelDigits) q = PutLabel(q, w.piece->run.label + w.word);
  q = PutWords(q, *w.piece, w.word, w.count, false);
  const std::string_view suffix = w.last ? form_.lastSuffix : form_.moreSuffix;
  std::memcpy(q, suffix.data(), suffix.size());
  return static_cast<std::size_t>(q + suffix.size() - p);
}

// Each line gets per_ words and moreSuffix without a test, so the caller must pass full lines only
// and keep the text's last value line out.
char* WordText::PutValueLines(const Piece& piece, std::uint64_t word, std::size_t lines, std::string_view lineEnd,
                              char* q) const {
  const std::string_view prefix = form_.linePrefix, suffix = form_.moreSuffix;
  for (std::size_t n = 0; n < lines; ++n, word += per_) {
    if (indent_) {
      std::memset(q, ' ', indent_);
      q += indent_;
    }
    if (!prefix.empty()) {
      std::memcpy(q, prefix.data(), prefix.size());
      q += prefix.size();
    }
    if (form_.labelDigits) q = PutLabel(q, piece.run.label + word);
    q = PutWords(q, piece, word, per_, false);
    if (!suffix.empty()) {
      std::memcpy(q, suffix.data(), suffix.size());
      q += suffix.size();
    }
    std::memcpy(q, lineEnd.data(), lineEnd.size());
    q += lineEnd.size();
  }
  return q;
}

void WordText::Write(std::size_t first, std::size_t end, std::string_view lineEnd, ChunkWriter& out) const {
  end = std::min(end, Count());
  if (first >= end) return;
  const std::size_t small = out.Chunk() / 2;
  const std::size_t longest = Longest() + lineEnd.size();
  // A large text of short lines is made in blocks beside the writing.
  if (longest <= small) {
    if (const unsigned workers = BlockWorkers(TextBytes(first, end, lineEnd.size()))) {
      // About 1 MiB a block, reckoned at the longest line: 80 bytes a line give 13107 lines.
      const std::size_t perBlock = std::max<std::size_t>(1, (std::size_t{1} << 20) / longest);
      const std::size_t blocks = (end - first + perBlock - 1) / perBlock;
      WriteBlocksInOrder(
          blocks, workers,
          [&](std::size_t block, std::vector<char>& buffer) {
            // A block's range comes from its number alone, so it can be made without waiting for
            // the blocks before it.
            const std::size_t a = first + block * perBlock, b = std::min(end, a + perBlock);
            // Room for the block if each line were the longest; the size returned below is what
            // was really written.
            if (buffer.size() < (b - a) * longest) buffer.resize((b - a) * longest);
            char* const start = buffer.data();
            char* q = start;
            for (std::size_t i = a; i < b;) {
              const Where w = Locate(i);
              if (w.piece && w.count == per_) {
                // The full lines of the piece from here on at once, short
                // of the text's last value line, whose suffix differs.
                std::size_t take = static_cast<std::size_t>(
                    std::min<std::uint64_t>(w.piece->words / per_ - w.word / per_, b - i));
                const std::size_t last = head_.size() + static_cast<std::size_t>(lastLine_);
                // With i = 10, take = 5 and last = 12, take becomes 2. At i = last it becomes 0,
                // and PutLine below writes that line with its own suffix.
                if (anyValues_ && i <= last && last < i + take) take = last - i;
                if (take > 0) {
                  q = PutValueLines(*w.piece, w.word, take, lineEnd, q);
                  i += take;
                  continue;
                }
              }
              q += PutLine(i, q);
              std::memcpy(q, lineEnd.data(), lineEnd.size());
              q += lineEnd.size();
              ++i;
            }
            return static_cast<std::size_t>(q - start);
          },
          out);
      return;
    }
  }
  for (std::size_t i = first; i < end; ++i) {
    const std::size_t length = LineLength(i);
    if (length + lineEnd.size() > small) {
      PutLongLine(out, indent_, length, lineEnd,
                  [&](std::size_t from, std::size_t to, std::string& part) { AppendPart(i, from, to, part); });
      continue;
    }
    // The room is for the computed length, so PutLine must not write more than LineLength says.
    char* p = out.Room(length + lineEnd.size());
    const std::size_t n = PutLine(i, p);
    std::memcpy(p + n, lineEnd.data(), lineEnd.size());
    out.Commit(n + lineEnd.size());
  }
}

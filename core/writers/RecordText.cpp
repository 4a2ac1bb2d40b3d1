#include "writers/RecordText.h"

#include <algorithm>
#include <cstring>

namespace {

struct HexPairs {
  char pairs[512];
  HexPairs() {
    const char* digits = "0123456789ABCDEF";
    for (int b = 0; b < 256; ++b) {
      pairs[2 * b] = digits[b >> 4];
      pairs[2 * b + 1] = digits[b & 15];
    }
  }
};
const HexPairs kHex;

}  // namespace

char* PutHexByte(char* p, std::uint8_t b) {
  std::memcpy(p, kHex.pairs + 2 * b, 2);
  return p + 2;
}

RecordText::RecordText(const Format& format, ImageView image, std::uint64_t first, const std::vector<AddressRange>& ranges,
                       std::size_t perRecord, unsigned width)
    : format_(format), image_(image), first_(first), per_(perRecord), width_(width) {
  // Intel HEX starts in block 0: an 04 record is written where data enters
  // another.
  std::uint32_t upper = 0;
  for (const AddressRange& r : ranges) {
    std::uint64_t at = r.first;
    const std::uint64_t end = std::uint64_t{r.last} + 1;
    while (at < end) {
      std::uint64_t pieceEnd = end;
      bool block = false;
      if (format.blockLine) {
        pieceEnd = std::min(end, (at | 0xFFFF) + 1);
        const auto u = static_cast<std::uint32_t>(at >> 16);
        block = u != upper;
        upper = u;
      }
      Piece piece{pieceLines_, static_cast<std::uint32_t>(at), pieceEnd - at, block};
      pieceLines_ += piece.Lines(per_);
      dataRecords_ += static_cast<std::uint64_t>((piece.size + per_ - 1) / per_);
      pieces_.push_back(piece);
      at = pieceEnd;
    }
  }
}

const RecordText::Piece& RecordText::PieceOf(std::size_t dataLine) const {
  auto it = std::upper_bound(pieces_.begin(), pieces_.end(), dataLine,
                             [](std::size_t line, const Piece& p) { return line < p.firstLine; });
  return *(it - 1);
}

std::size_t RecordText::PutDataLine(const Piece& piece, std::size_t local, char* p) const {
  if (piece.block) {
    if (local == 0) {
      const std::string line = format_.blockLine(piece.address >> 16);
      std::memcpy(p, line.data(), line.size());
      return line.size();
    }
    --local;
  }
  const std::uint64_t offset = std::uint64_t{local} * per_;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(per_, piece.size - offset));
  const std::uint64_t address = piece.address + offset;
  return format_.record(p, static_cast<std::uint32_t>(address), image_.data() + (address - first_), n, width_);
}

std::size_t RecordText::LineLength(std::size_t i) const {
  if (i < head_.size()) return head_[i].size();
  i -= head_.size();
  if (i >= pieceLines_) return tail_[i - pieceLines_].size();
  const Piece& piece = PieceOf(i);
  std::size_t local = i - piece.firstLine;
  if (piece.block) {
    if (local == 0) return format_.blockLine(0).size();
    --local;
  }
  const std::uint64_t offset = std::uint64_t{local} * per_;
  return format_.recordLength(static_cast<std::size_t>(std::min<std::uint64_t>(per_, piece.size - offset)), width_);
}

std::size_t RecordText::Longest() const {
  std::size_t longest = pieceLines_ ? format_.recordLength(per_, width_) : 0;
  for (const std::string& line : head_) longest = std::max(longest, line.size());
  for (const std::string& line : tail_) longest = std::max(longest, line.size());
  return longest;
}

std::string RecordText::Line(std::size_t i) const {
  if (i < head_.size()) return head_[i];
  i -= head_.size();
  if (i >= pieceLines_) return tail_[i - pieceLines_];
  std::string line(format_.recordLength(per_, width_) + 64, '\0');
  const Piece& piece = PieceOf(i);
  line.resize(PutDataLine(piece, i - piece.firstLine, line.data()));
  return line;
}

void RecordText::AppendPart(std::size_t i, std::size_t from, std::size_t to, std::string& out) const {
  const std::string line = Line(i);
  from = std::min(from, line.size());
  out.append(line, from, std::min(to, line.size()) - from);
}

std::uint64_t RecordText::TextBytes(std::size_t first, std::size_t end, std::size_t lineEnd) const {
  end = std::min(end, Count());
  std::uint64_t total = 0;
  for (std::size_t i = first; i < end; ++i) total += LineLength(i) + lineEnd;
  return total;
}

void RecordText::Write(std::size_t first, std::size_t end, std::string_view lineEnd, ChunkWriter& out) const {
  end = std::min(end, Count());
  const std::size_t room = format_.recordLength(per_, width_) + 64 + lineEnd.size();
  std::size_t i = first;
  auto plain = [&](const std::string& line) {
    out.Put(line);
    out.Put(lineEnd);
  };
  for (; i < end && i < head_.size(); ++i) plain(head_[i]);
  if (i < end && i < head_.size() + pieceLines_) {
    std::size_t line = i - head_.size();
    auto piece = pieces_.begin() + (&PieceOf(line) - pieces_.data());
    const std::size_t stop = std::min(end - head_.size(), pieceLines_);
    for (; line < stop; ++line) {
      if (piece + 1 != pieces_.end() && line >= (piece + 1)->firstLine) ++piece;
      char* p = out.Room(room);
      std::size_t n = PutDataLine(*piece, line - piece->firstLine, p);
      std::memcpy(p + n, lineEnd.data(), lineEnd.size());
      out.Commit(n + lineEnd.size());
    }
    i = head_.size() + stop;
  }
  for (; i < end; ++i) plain(tail_[i - head_.size() - pieceLines_]);
}

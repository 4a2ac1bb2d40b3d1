/*
 * Produces the text of a record file without holding all of it in memory. The constructor only
 * cuts the ranges into pieces and numbers their lines; a line number then leads through PieceOf to
 * a piece, and PutDataLine formats that one record from the image. The length methods repeat the
 * same arithmetic without formatting, so the two must be changed together. Write sends head, data
 * and tail in turn and may split the data among workers, which only read the pieces. Head and tail
 * shift line numbers, so set them before reading lines.
 */
#include "writers/RecordText.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "listing/Blocks.h"

namespace {

// Data lines are made in blocks of about this many bytes.
constexpr std::size_t kBlockBytes = std::size_t{1} << 20;

}  // namespace

RecordText::RecordText(const Format& format, ImageView image, const ImageFacts& facts, const std::vector<AddressRange>& ranges,
                       std::size_t perRecord, unsigned width)
    : format_(format), image_(image), per_(perRecord), width_(width) {
  // Intel HEX starts in block 0: an 04 record is written where data enters
  // another.
  std::uint32_t upper = 0;
  // With block lines and 16 bytes a record, the range 0xFFF0 to 0x1000F becomes two pieces: 16
  // bytes at 0xFFF0, then 16 at 0x10000 that begin with an 04 line, so three lines but two data
  // records. `upper` carries over between ranges, so a later range in the same block gets no
  // second 04 line.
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
      // pieceLines_ is still the total before this piece, which makes it the piece's first line.
      Piece piece{pieceLines_, static_cast<std::uint32_t>(at), pieceEnd - at, block, HeldAt(facts, image.size, at)->offset};
      pieceLines_ += piece.Lines(per_);
      dataRecords_ += static_cast<std::uint64_t>((piece.size + per_ - 1) / per_);
      pieces_.push_back(piece);
      at = pieceEnd;
    }
  }
}

const RecordText::Piece& RecordText::PieceOf(std::size_t dataLine) const {
  // Finds the first piece that starts after the line; the one before it holds the line. The first
  // piece starts at 0, so there is one before for any line below pieceLines_.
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
  // A 40-byte piece at 16 bytes a record has offset 32 for its third record, which leaves n = 8.
  const std::uint64_t offset = std::uint64_t{local} * per_;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(per_, piece.size - offset));
  const std::uint64_t address = piece.address + offset;
  return format_.record(p, static_cast<std::uint32_t>(address), image_.data() + piece.offset + offset, n, width_);
}

std::size_t RecordText::LineLength(std::size_t i) const {
  if (i < head_.size()) return head_[i].size();
  i -= head_.size();
  if (i >= pieceLines_) return tail_[i - pieceLines_].size();
  const Piece& piece = PieceOf(i);
  std::size_t local = i - piece.firstLine;
  if (piece.block) {
    // Relies on a block line having the same length for every block number.
    if (local == 0) return format_.blockLine(0).size();
    --local;
  }
  const std::uint64_t offset = std::uint64_t{local} * per_;
  return format_.recordLength(static_cast<std::size_t>(std::min<std::uint64_t>(per_, piece.size - offset)), width_);
}

std::size_t RecordText::Longest() const {
  // Assumes a full record, so this is an upper bound when every piece is shorter.
  std::size_t longest = pieceLines_ ? format_.recordLength(per_, width_) : 0;
  // An 04 line is longer than a record of one byte.
  if (format_.blockLine && std::any_of(pieces_.begin(), pieces_.end(), [](const Piece& p) { return p.block; }))
    longest = std::max(longest, format_.blockLine(0).size());
  for (const std::string& line : head_) longest = std::max(longest, line.size());
  for (const std::string& line : tail_) longest = std::max(longest, line.size());
  return longest;
}

std::string RecordText::Line(std::size_t i) const {
  if (i < head_.size()) return head_[i];
  i -= head_.size();
  if (i >= pieceLines_) return tail_[i - pieceLines_];
  // The spare 64 characters leave room for an 04 line, which at 15 is longer than a one-byte Intel
  // HEX record at 13.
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

// The data lines [first, stop) of the text, in order, into `put`; `p` has
// room for the longest line and its end.
template <typename Room>
void RecordText::PutData(std::size_t first, std::size_t stop, std::string_view lineEnd, Room&& room) const {
  if (first >= stop) return;
  // One binary search finds the starting piece. After that a single step forward is enough,
  // because every piece has at least one line.
  auto piece = pieces_.begin() + (&PieceOf(first) - pieces_.data());
  for (std::size_t line = first; line < stop; ++line) {
    if (piece + 1 != pieces_.end() && line >= (piece + 1)->firstLine) ++piece;
    char* p = room();
    std::size_t n = PutDataLine(*piece, line - piece->firstLine, p);
    std::memcpy(p + n, lineEnd.data(), lineEnd.size());
    room.Commit(n + lineEnd.size());
  }
}

namespace {

// Room in the chunk writer, a line at a time.
struct ChunkRoom {
  ChunkWriter& out;
  std::size_t room;
  char* operator()() { return out.Room(room); }
  void Commit(std::size_t n) { out.Commit(n); }
};

// Room in a block's own buffer.
struct BlockRoom {
  std::vector<char>& buffer;
  std::size_t room;
  std::size_t used = 0;
  char* operator()() {
    // Growing may move the buffer, so a pointer handed out earlier is dead after the next call.
    if (used + room > buffer.size()) buffer.resize(std::max(buffer.size() * 2, used + room));
    return buffer.data() + used;
  }
  void Commit(std::size_t n) { used += n; }
};

}  // namespace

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
    const std::size_t from = i - head_.size();
    const std::size_t stop = std::min(end - head_.size(), pieceLines_);
    // For 16-byte Intel HEX records and a one-character line end, room is 43 + 64 + 1 = 108,
    // giving 9709 lines a block.
    const std::size_t perBlock = std::max<std::size_t>(1, kBlockBytes / room);
    const unsigned workers = BlockWorkers(std::uint64_t{stop - from} * room);
    // With no workers the lines are formatted straight into the chunk writer, without block
    // buffers.
    if (workers == 0) {
      PutData(from, stop, lineEnd, ChunkRoom{out, room});
    } else {
      WriteInBlocks(from, stop, perBlock, workers, lineEnd, room, out);
    }
    i = head_.size() + stop;
  }
  for (; i < end; ++i) plain(tail_[i - head_.size() - pieceLines_]);
}

void RecordText::WriteInBlocks(std::size_t from, std::size_t stop, std::size_t perBlock, unsigned workers,
                               std::string_view lineEnd, std::size_t room, ChunkWriter& out) const {
  const std::size_t blocks = (stop - from + perBlock - 1) / perBlock;
  WriteBlocksInOrder(
      blocks, workers,
      [&](std::size_t block, std::vector<char>& buffer) {
        BlockRoom into{buffer, room};
        // A block's lines follow from its number alone, so blocks can be made independently of
        // each other.
        const std::size_t a = from + block * perBlock;
        // `into` is bound by reference; a copy would leave its `used` at 0 and the block would
        // report no text.
        PutData(a, std::min(stop, a + perBlock), lineEnd, into);
        return into.used;
      },
      out);
}

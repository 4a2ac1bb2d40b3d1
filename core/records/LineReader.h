#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reads a record file line by line in large blocks, in one pass. A line
// ends at LF, and the CR of a CR LF with it. Any other CR belongs to no
// field: a CR that is not followed by LF joins two lines, and is dropped
// from their text (Stripped). A Ctrl-Z at the start of a line ends the
// input; a last line without a break is read whole.
class LineReader {
 public:
  // Reads up to n bytes into the buffer; 0 at the end.
  using ReadFn = std::function<std::size_t(char* buffer, std::size_t n)>;

  // `sizeHint`, the input's size where known, keeps the buffer of a small
  // file small. With `readAhead` the next block is read on a thread of its
  // own while the lines of the one before are read: for a regular file,
  // whose reads always end (a pipe's may wait for ever).
  LineReader(ReadFn read, std::uint64_t sizeHint, bool readAhead = false);
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  // Reads a text already in memory.
  explicit LineReader(std::string_view text);

  // From now on a CR alone ends a line too, as the record tools read them.
  void EndLinesAtCr() { bareCrEnds_ = true; }

  // The next line, without its break; valid until the next call. Its CRs
  // other than the last are still in it.
  bool Next(std::string_view& line);
  // 1-based number of the line Next gave last.
  std::uint64_t LineNumber() const { return lineNumber_; }

  // The text read ahead, from the start of the next line, for a loop that
  // takes the usual lines itself; empty once the input is done. What it
  // leaves (a line that runs past it, a Ctrl-Z) is Next's.
  std::string_view Ahead() const {
    return done_ ? std::string_view() : std::string_view(buf_.data() + pos_, end_ - pos_);
  }
  // Takes the first `bytes` of Ahead's text, `lines` whole lines.
  void Skip(std::size_t bytes, std::uint64_t lines) {
    pos_ += bytes;
    lineNumber_ += lines;
  }

  // No field lies past column 522, so a line longer than the whole buffer
  // is kept only this far.
  static constexpr std::size_t kKeep = 1024;
  // The line without its CRs.
  std::string_view Stripped(std::string_view line);
  // The length of the line Next gave, without its CRs: more than its text
  // where the line was longer than the buffer.
  std::size_t FullLength(std::string_view line) const {
    return line.data() == scratch_.data() ? longLength_ : line.size();
  }

 private:
  class Prefetch;
  // Room for text, set to nothing before it is read into.
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
    char* data() const { return bytes.get(); }
    void Make(std::size_t n) {
      bytes = std::make_unique_for_overwrite<char[]>(n);
      size = n;
    }
  };

  bool Stop();
  bool Fill();
  bool FillAhead();
  void StopReadingAhead(std::size_t got);
  void AddKept(std::string_view raw);
  bool LongLine(std::string_view& line);
  std::string_view Trimmed(std::string_view raw);

  ReadFn read_;
  Block buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool done_ = false;
  bool bareCrEnds_ = false;
  // A line ended at a CR last in the buffer: an LF first in the next text
  // is that line's CR LF, no line of its own.
  bool skipLf_ = false;
  std::uint64_t lineNumber_ = 0;
  std::string scratch_;
  std::size_t longLength_ = 0;
  std::string stripped_;
  // Reading ahead: the block the thread fills, after room for the end of
  // the line before it.
  Block spare_;
  std::string pending_;  // a block read ahead that the reads after it give first
  std::size_t pendingAt_ = 0;
  std::unique_ptr<Prefetch> prefetch_;
};

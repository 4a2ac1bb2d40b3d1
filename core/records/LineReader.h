#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
  // file small.
  LineReader(ReadFn read, std::uint64_t sizeHint);
  // Reads a text already in memory.
  explicit LineReader(std::string_view text);

  // The next line, without its break; valid until the next call. Its CRs
  // other than the last are still in it.
  bool Next(std::string_view& line);
  // 1-based number of the line Next gave last.
  std::uint64_t LineNumber() const { return lineNumber_; }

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
  bool Stop();
  bool Fill();
  void AddKept(std::string_view raw);
  bool LongLine(std::string_view& line);
  std::string_view Trimmed(std::string_view raw);

  ReadFn read_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool done_ = false;
  std::uint64_t lineNumber_ = 0;
  std::string scratch_;
  std::size_t longLength_ = 0;
  std::string stripped_;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <memory>

#include "listing/LineSource.h"
#include "listing/Listing.h"
#include "listing/Segments.h"

// An ordered list of text lines: plain lines (error lines, help text) held
// in one buffer, and listings whose lines are made when asked for. Lines
// may hold any byte; a line end is added only when the text is written.
class TextLines {
 public:
  TextLines() = default;
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;
  TextLines(TextLines&&) noexcept = default;
  TextLines& operator=(TextLines&&) noexcept = default;

  std::size_t Count() const { return segments_.Count(); }
  bool Empty() const { return segments_.Count() == 0; }
  std::string Line(std::size_t i) const;
  std::size_t LineLength(std::size_t i) const;
  // Characters [from, to) of line i, clamped to the line.
  std::string LinePart(std::size_t i, std::size_t from, std::size_t to) const;
  // Raw bytes (a binary preview), not text.
  bool IsRaw(std::size_t i) const;
  bool IsAscii(std::size_t i) const;
  std::size_t LongestLine() const { return longest_; }

  void Clear();
  void Add(std::string_view line);
  // Throws OutOfMemoryError, adding nothing, for a text of absurd size
  // (see EnsureResultFits); `inputBytes` is what it is made from.
  void AddListing(Listing listing, std::size_t inputBytes);
  // Lines a writer makes on demand; all ASCII.
  void AddSource(std::shared_ptr<const LineSource> source);
  // The same, refused as AddListing refuses a text of absurd size.
  void AddSource(std::shared_ptr<const LineSource> source, std::size_t inputBytes);

  // Bytes of lines [first, end) with a line end of that size after each.
  std::uint64_t TextBytes(std::size_t lineEnd, std::size_t first = 0, std::size_t end = SIZE_MAX) const;
  // Lines [first, end), each followed by `lineEnd`, in chunks of about
  // 1 MiB through one reused buffer.
  void WriteText(std::string_view lineEnd, const TextSink& sink, std::size_t first = 0,
                 std::size_t end = SIZE_MAX) const;
  std::vector<std::string> ToVector() const;

 private:
  // A run of plain lines, or one listing, or one source.
  struct Run {
    int listing;             // index into listings_, or -1
    std::size_t plainFirst;  // for plain lines: the first one's number
    int source = -1;         // index into sources_, or -1
    bool Plain() const { return listing < 0 && source < 0; }
  };
  std::string_view Plain(std::size_t p) const;

  std::string text_;               // the plain lines, one after the other
  std::vector<std::size_t> ends_;  // offset just past each plain line
  std::vector<Listing> listings_;
  std::vector<std::shared_ptr<const LineSource>> sources_;
  Segments<Run> segments_;
  std::size_t longest_ = 0;
};

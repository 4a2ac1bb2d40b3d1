/*
 * Keeps a list of lines as a run of segments, each either plain lines stored in text_ or one
 * Listing that answers for its own lines. Plain lines are stored without line ends; ends_ marks
 * where each stops, and WriteText supplies the line end. Readers go through Find to turn a line
 * number into a segment and a local index. Segments lie in line order without gaps, each starting
 * at the count_ of the moment it was added.
 */
#include "TextLines.h"

#include <algorithm>
#include <cstring>

#include "Errors.h"

std::string_view TextLines::Plain(std::size_t p) const {
  const auto* ends = reinterpret_cast<const std::size_t*>(ends_.Data());
  std::size_t begin = p == 0 ? 0 : ends[p - 1];
  return {text_.Data() + begin, ends[p] - begin};
}

const TextLines::Segment& TextLines::Find(std::size_t i, std::size_t& local) const {
  auto it = std::upper_bound(segments_.begin(), segments_.end(), i,
                             [](std::size_t line, const Segment& s) { return line < s.first; });
  const Segment& s = *(it - 1);
  local = i - s.first;
  return s;
}

std::string TextLines::Line(std::size_t i) const { return LinePart(i, 0, SIZE_MAX); }

std::size_t TextLines::LineLength(std::size_t i) const {
  std::size_t local = 0;
  const Segment& s = Find(i, local);
  return s.listing < 0 ? Plain(s.plainFirst + local).size() : listings_[s.listing].LineLength(local);
}

std::string TextLines::LinePart(std::size_t i, std::size_t from, std::size_t to) const {
  std::size_t local = 0;
  const Segment& s = Find(i, local);
  std::string out;
  if (s.listing >= 0) {
    listings_[s.listing].AppendPart(local, from, to, out);
    return out;
  }
  std::string_view line = Plain(s.plainFirst + local);
  // Both bounds are clipped to the line: of 10 characters, from 8 to 20 gives the last 2. from
  // must not exceed to, as the length is their unsigned difference.
  from = std::min(from, line.size());
  return std::string(line.substr(from, std::min(to, line.size()) - from));
}

bool TextLines::IsRaw(std::size_t i) const {
  std::size_t local = 0;
  const Segment& s = Find(i, local);
  return s.listing >= 0 && listings_[s.listing].IsRaw(local);
}

bool TextLines::IsAscii(std::size_t i) const {
  std::size_t local = 0;
  const Segment& s = Find(i, local);
  if (s.listing >= 0) return listings_[s.listing].IsAscii(local);
  std::string_view line = Plain(s.plainFirst + local);
  return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void TextLines::Clear() {
  // The capacity of text_ and ends_ is kept for the next lines; resetting the counts is enough to
  // forget the old ones.
  size_ = 0;
  plainCount_ = 0;
  listings_.clear();
  segments_.clear();
  count_ = 0;
  longest_ = 0;
}

void TextLines::Add(std::string_view line) { AddPlain(0, line); }

void TextLines::AddIndented(std::size_t indent, std::string_view text) { AddPlain(indent, text); }

void TextLines::AddPlain(std::size_t indent, std::string_view text) {
  const std::size_t length = indent + text.size();
  // text must not view this list's own text_, which may move here before the copy.
  if (size_ + length > text_.Capacity()) text_.Reserve(std::max(size_ + length, text_.Capacity() * 2));
  std::memset(text_.Data() + size_, ' ', indent);
  if (!text.empty()) std::memcpy(text_.Data() + size_ + indent, text.data(), text.size());
  size_ += length;
  if ((plainCount_ + 1) * sizeof(std::size_t) > ends_.Capacity())
    ends_.Reserve(std::max<std::size_t>(64, plainCount_ * 2) * sizeof(std::size_t));
  reinterpret_cast<std::size_t*>(ends_.Data())[plainCount_] = size_;
  // Successive plain lines share one segment; only the first line, or one that follows a listing,
  // opens a new one. plainFirst then ties the segment to its place in ends_.
  if (segments_.empty() || segments_.back().listing >= 0) segments_.push_back({count_, 0, -1, plainCount_});
  ++segments_.back().count;
  ++plainCount_;
  ++count_;
  longest_ = std::max(longest_, length);
}

void TextLines::AddListing(Listing listing, std::size_t inputBytes) {
  // This check comes before any change, so a throw from it leaves the list as it was.
  EnsureResultFits(listing.TextBytes(0, listing.Count(), 2), inputBytes);
  // The count and the longest line are read before the listing is moved from.
  const std::size_t n = listing.Count();
  longest_ = std::max(longest_, listing.Longest());
  listings_.push_back(std::move(listing));
  // The segment holds an index rather than a pointer, because listings_ moves its elements when it
  // grows.
  segments_.push_back({count_, n, static_cast<int>(listings_.size() - 1), 0});
  count_ += n;
}

std::uint64_t TextLines::TextBytes(std::size_t lineEnd, std::size_t first, std::size_t end) const {
  end = std::min(end, count_);
  std::uint64_t total = 0;
  for (const Segment& s : segments_) {
    std::size_t a = std::max(first, s.first);
    std::size_t b = std::min(end, s.first + s.count);
    if (a >= b) continue;
    if (s.listing >= 0) {
      total += listings_[s.listing].TextBytes(a - s.first, b - s.first, lineEnd);
    } else {
      for (std::size_t i = a; i < b; ++i) total += Plain(s.plainFirst + i - s.first).size() + lineEnd;
    }
  }
  return total;
}

void TextLines::WriteText(std::string_view lineEnd, const TextSink& sink, std::size_t first,
                          std::size_t end) const {
  end = std::min(end, count_);
  ChunkWriter out(sink);
  for (const Segment& s : segments_) {
    std::size_t a = std::max(first, s.first);
    std::size_t b = std::min(end, s.first + s.count);
    if (a >= b) continue;
    if (s.listing >= 0) {
      listings_[s.listing].Write(a - s.first, b - s.first, lineEnd, out);
      continue;
    }
    for (std::size_t i = a; i < b; ++i) {
      out.Put(Plain(s.plainFirst + i - s.first));
      out.Put(lineEnd);
    }
  }
  // Whatever the writer still holds must reach the sink before it goes out of scope.
  out.Flush();
}

std::vector<std::string> TextLines::ToVector() const {
  std::vector<std::string> out;
  out.reserve(count_);
  for (std::size_t i = 0; i < count_; ++i) out.push_back(Line(i));
  return out;
}

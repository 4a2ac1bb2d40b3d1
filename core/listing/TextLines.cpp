/*
 * Keeps an ordered list of lines in which plain text, listings and line sources are mixed, and
 * answers by line number. Adding extends or opens a run in segments_, and a run holds an index
 * into the store its lines come from. The readers look up the run, turn the line number into the
 * run's own, and pass the request on to a source, a listing or the plain buffer. Sources are
 * tested before the plain case, because a source's run also has -1 as its listing and would pass
 * for plain text.
 */
#include "listing/TextLines.h"

#include <algorithm>

#include "base/Errors.h"
#include "memory/MemoryGuard.h"

std::string_view TextLines::Plain(std::size_t p) const {
  const std::size_t begin = p == 0 ? 0 : ends_[p - 1];
  return std::string_view(text_).substr(begin, ends_[p] - begin);
}

std::string TextLines::Line(std::size_t i) const { return LinePart(i, 0, SIZE_MAX); }

std::size_t TextLines::LineLength(std::size_t i) const {
  std::size_t local = 0;
  const Run& r = segments_.Find(i, local).run;
  if (r.source >= 0) return sources_[static_cast<std::size_t>(r.source)]->LineLength(local);
  return r.listing < 0 ? Plain(r.plainFirst + local).size() : listings_[static_cast<std::size_t>(r.listing)].LineLength(local);
}

std::string TextLines::LinePart(std::size_t i, std::size_t from, std::size_t to) const {
  std::size_t local = 0;
  const Run& r = segments_.Find(i, local).run;
  std::string out;
  if (r.source >= 0) {
    sources_[static_cast<std::size_t>(r.source)]->AppendPart(local, from, to, out);
    return out;
  }
  if (r.listing >= 0) {
    listings_[static_cast<std::size_t>(r.listing)].AppendPart(local, from, to, out);
    return out;
  }
  std::string_view line = Plain(r.plainFirst + local);
  // substr throws for a start past the end, so from is clamped first and a part beyond the line
  // comes out empty.
  from = std::min(from, line.size());
  return std::string(line.substr(from, std::min(to, line.size()) - from));
}

bool TextLines::IsRaw(std::size_t i) const {
  std::size_t local = 0;
  const Run& r = segments_.Find(i, local).run;
  return r.listing >= 0 && listings_[static_cast<std::size_t>(r.listing)].IsRaw(local);
}

bool TextLines::IsAscii(std::size_t i) const {
  std::size_t local = 0;
  const Run& r = segments_.Find(i, local).run;
  // Taken from the contract of AddSource; the lines are not looked at.
  if (r.source >= 0) return true;
  if (r.listing >= 0) return listings_[static_cast<std::size_t>(r.listing)].IsAscii(local);
  std::string_view line = Plain(r.plainFirst + local);
  return std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

void TextLines::Clear() {
  text_.clear();
  ends_.clear();
  listings_.clear();
  sources_.clear();
  // The runs hold indices into the stores emptied above, so they must go together with them.
  segments_.Clear();
  longest_ = 0;
}

void TextLines::Add(std::string_view line) {
  text_.append(line);
  ends_.push_back(text_.size());
  if (segments_.Empty() || !segments_.Last().Plain()) segments_.Open({-1, ends_.size() - 1});
  segments_.Grow();
  longest_ = std::max(longest_, line.size());
}

namespace {

void EnsureTextFits(std::uint64_t bytes, std::size_t inputBytes) {
  try {
    EnsureResultFits(bytes, inputBytes);
  } catch (const OutOfMemoryError&) {
    throw OutOfMemoryError({}, "its text would take " + std::to_string(bytes) +
                                   " bytes with this indent and count of values a line, more than half of the memory "
                                   "still free");
  }
}

}  // namespace

void TextLines::AddListing(Listing listing, std::size_t inputBytes) {
  // The check comes before any member changes, so a refusal leaves the list as it was. Line ends
  // are counted at two bytes each.
  EnsureTextFits(listing.TextBytes(0, listing.Count(), 2), inputBytes);
  const std::size_t n = listing.Count();
  longest_ = std::max(longest_, listing.Longest());
  listings_.push_back(std::move(listing));
  segments_.Open({static_cast<int>(listings_.size() - 1), 0}, n);
}

void TextLines::AddSource(std::shared_ptr<const LineSource> source, std::size_t inputBytes) {
  EnsureTextFits(source->TextBytes(0, source->Count(), 2), inputBytes);
  AddSource(std::move(source));
}

void TextLines::AddSource(std::shared_ptr<const LineSource> source) {
  // The count and the longest line are read before the pointer is moved from.
  const std::size_t n = source->Count();
  longest_ = std::max(longest_, source->Longest());
  sources_.push_back(std::move(source));
  segments_.Open({-1, 0, static_cast<int>(sources_.size() - 1)}, n);
}

std::uint64_t TextLines::TextBytes(std::size_t lineEnd, std::size_t first, std::size_t end) const {
  std::uint64_t total = 0;
  segments_.ForEach(first, end, [&](const Segments<Run>::Segment& s, std::size_t a, std::size_t b) {
    if (s.run.source >= 0) {
      total += sources_[static_cast<std::size_t>(s.run.source)]->TextBytes(a, b, lineEnd);
      return;
    }
    if (s.run.listing >= 0) {
      total += listings_[static_cast<std::size_t>(s.run.listing)].TextBytes(a, b, lineEnd);
      return;
    }
    for (std::size_t i = a; i < b; ++i) total += Plain(s.run.plainFirst + i).size() + lineEnd;
  });
  return total;
}

void TextLines::WriteText(std::string_view lineEnd, const TextSink& sink, std::size_t first,
                          std::size_t end) const {
  ChunkWriter out(sink);
  segments_.ForEach(first, end, [&](const Segments<Run>::Segment& s, std::size_t a, std::size_t b) {
    if (s.run.source >= 0) {
      sources_[static_cast<std::size_t>(s.run.source)]->Write(a, b, lineEnd, out);
      return;
    }
    if (s.run.listing >= 0) {
      listings_[static_cast<std::size_t>(s.run.listing)].Write(a, b, lineEnd, out);
      return;
    }
    for (std::size_t i = a; i < b; ++i) {
      out.Put(Plain(s.run.plainFirst + i));
      out.Put(lineEnd);
    }
  });
  // One writer serves all the runs, so the flush waits until the last of them is put.
  out.Flush();
}

std::vector<std::string> TextLines::ToVector() const {
  std::vector<std::string> out;
  out.reserve(Count());
  for (std::size_t i = 0; i < Count(); ++i) out.push_back(Line(i));
  return out;
}

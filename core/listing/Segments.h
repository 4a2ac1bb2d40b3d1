#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// A list of lines kept as runs of lines of one kind (segments): each run
// knows the number of its first line, so that line i is found by a binary
// search. What a run holds is the caller's `Run`.
template <typename Run>
class Segments {
 public:
  struct Segment {
    std::size_t first;  // number of its first line
    std::size_t count;
    Run run;
  };

  std::size_t Count() const { return count_; }
  bool Empty() const { return segments_.empty(); }
  void Clear() {
    segments_.clear();
    count_ = 0;
  }
  // A new run, with `count` lines.
  void Open(Run run, std::size_t count = 0) {
    segments_.push_back({count_, count, std::move(run)});
    count_ += count;
  }
  // One more line in the last run.
  void Grow() {
    ++segments_.back().count;
    ++count_;
  }
  Run& Last() { return segments_.back().run; }
  const Run& Last() const { return segments_.back().run; }

  // The run that holds line i, and i's number in it.
  const Segment& Find(std::size_t i, std::size_t& local) const {
    auto it = std::upper_bound(segments_.begin(), segments_.end(), i,
                               [](std::size_t line, const Segment& s) { return line < s.first; });
    const Segment& s = *(it - 1);
    local = i - s.first;
    return s;
  }

  // Calls f(segment, from, to) for the part [from, to) of each run, in the
  // run's own numbers, that lines [first, end) cover.
  template <typename F>
  void ForEach(std::size_t first, std::size_t end, F&& f) const {
    end = std::min(end, count_);
    for (const Segment& s : segments_) {
      const std::size_t a = std::max(first, s.first);
      const std::size_t b = std::min(end, s.first + s.count);
      if (a < b) f(s, a - s.first, b - s.first);
    }
  }

 private:
  std::vector<Segment> segments_;
  std::size_t count_ = 0;
};

/*
 * Gathers the bytes of records into a memory image, either whole with its gaps filled or as packed
 * segments that leave the larger gaps out. Add cuts a record to the 32-bit space and the window;
 * Append then keeps its bytes in data_ and their addresses in runs_, both in order of arrival.
 * Build and BuildSparse walk the two in step, so a later record wins where addresses overlap.
 * Either gives data_ away or releases it, so one of them is called, once, after the last Add.
 * Expect only prepares room and helps most before the first Add.
 */
#include "records/ImageBuilder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "base/Errors.h"
#include "memory/MemoryGuard.h"

namespace {

// The last 32-bit address. Runs store their last byte rather than their end, as the end of one
// that reaches kTop would need 33 bits.
constexpr std::uint64_t kTop = 0xFFFFFFFF;
constexpr std::uint64_t kPrefaultFrom = 4 << 20;

}  // namespace

ImageBuilder::ImageBuilder(const ImageOptions& options) : options_(options) {}

// Null data stands for addresses without bytes: they widen the extent, but nothing is stored and
// nothing counts as cropped.
void ImageBuilder::Add(std::uint64_t address, const std::uint8_t* data, std::size_t n) {
  if (options_.format->recordsWithoutDataCount && !options_.window) {
    // The S1/S2 rule takes the extent from every record's address and
    // count, a record without data too (its last address is the one before
    // its first); images made by it are stored in projects and stay as
    // they are.
    lowest_ = std::min(lowest_, static_cast<std::int64_t>(address));
    // A record without data at address 0 gives -1 here, which is why the extent is kept in signed
    // numbers.
    highest_ = std::max(highest_, static_cast<std::int64_t>(address + n) - 1);
  }
  if (n == 0 || address > kTop) return;
  std::uint64_t end = std::min<std::uint64_t>(address + n, kTop + 1);  // past the last byte
  if (options_.window) {
    const std::uint64_t first = options_.window->first;
    const std::uint64_t last = options_.window->last;
    if (end <= first || address > last) {
      if (data) Crop(address, end);
      return;
    }
    // Both cuts are noted before address moves. With a window of 100 to 1FF (hex), a record from
    // F0 to 20F crops F0 to FF and 200 to 20F, skips 10 bytes of data and keeps 100.
    if (data && address < first) Crop(address, first);
    if (data && end > last + 1) Crop(last + 1, end);
    if (address < first) {
      if (data) data += first - address;
      address = first;
    }
    end = std::min(end, last + 1);
  }
  if (data) {
    Append(address, data, static_cast<std::size_t>(end - address));
    Covered(address, end - address);
  } else
    Extend(address, end - 1);
}

void ImageBuilder::Extend(std::uint64_t first, std::uint64_t last) {
  if (options_.format->recordsWithoutDataCount && !options_.window) return;  // counted in Add
  lowest_ = std::min(lowest_, static_cast<std::int64_t>(first));
  highest_ = std::max(highest_, static_cast<std::int64_t>(last));
}

void ImageBuilder::Expect(std::uint64_t textBytes) {
  // Two characters a byte at least; only what is written is ever touched.
  std::uint64_t most = textBytes / 2;
  if (options_.window) most = std::min(most, options_.window->Size());
  // A small text leaves the growth to Grow, and a size beyond SIZE_MAX could not be reserved in a
  // 32-bit process.
  if (most < (1 << 20) || most > SIZE_MAX) return;
  try {
    EnsureMemoryFor(most);
    data_.Reserve(static_cast<std::size_t>(most));
    // Fresh pages cost about as much to take as the records to read: taken
    // on the other core.
    if (most >= kPrefaultFrom) prefault_ = std::make_unique<Prefault>(data_.Data(), data_.Capacity());
  } catch (const std::exception&) {
    // Grown as the records come, then.
  }
}

std::uint8_t* ImageBuilder::Grow(std::size_t n) {
  if (dataSize_ + n > data_.Capacity()) {
    // The block may move.
    prefault_.reset();
    // At least doubled, so that many small records do not each move the block: a full 64 KiB grows
    // to 128 KiB for a record of 32 bytes.
    std::size_t want = std::max(dataSize_ + n, std::max<std::size_t>(data_.Capacity() * 2, 1 << 16));
    // Only the increase is checked, as the present capacity is held already.
    EnsureMemoryFor(want - data_.Capacity());
    try {
      data_.Reserve(want);
    } catch (const std::bad_alloc&) {
      throw OutOfMemoryError();
    }
  }
  std::uint8_t* at = reinterpret_cast<std::uint8_t*>(data_.Data()) + dataSize_;
  dataSize_ += n;
  if (prefault_) prefault_->Reached(dataSize_);
  return at;
}

void ImageBuilder::Append(std::uint64_t address, const std::uint8_t* data, std::size_t n) {
  const std::uint64_t last = address + n - 1;
  Extend(address, last);
  // Each data byte earns one byte of gap filling, which keeps a few scattered records from
  // producing a huge block. A budget of 32 spent on a gap of 20 leaves 12.
  joinBudget_ += n;
  if (!runs_.empty()) {
    Run& run = runs_.back();
    std::uint8_t* runBytes = reinterpret_cast<std::uint8_t*>(data_.Data()) + lastRunOffset_;
    // Only the newest run can grow, because its bytes are the last in data_. For a run 100 to 10F
    // and a record 108 to 117 (hex), inside is 8: eight bytes are overwritten and eight appended.
    // A record at 110 has inside 0.
    if (address >= run.first && address <= std::uint64_t{run.last} + 1) {
      // Inside the run or right after it: written over in place, the rest
      // appended.
      std::size_t inside = static_cast<std::size_t>(std::min<std::uint64_t>(last, run.last) + 1 - address);
      // Copied before Grow, which may move the block and leave runBytes pointing into the old one.
      std::memcpy(runBytes + (address - run.first), data, inside);
      if (inside < n) {
        std::memcpy(Grow(n - inside), data + inside, n - inside);
        run.last = static_cast<std::uint32_t>(last);
      }
      return;
    }
    // If an earlier run reached into the gap, the fill bytes, being part of a later run, would
    // overwrite its data when the image is put together.
    if (address > std::uint64_t{run.last} + 1 && address - run.last - 1 <= joinBudget_ &&
        earlierLast_ < static_cast<std::int64_t>(run.last)) {
      // A small gap that no earlier record reaches: filled, so the run goes
      // on.
      std::size_t gap = static_cast<std::size_t>(address - run.last - 1);
      joinBudget_ -= gap;
      std::uint8_t* at = Grow(gap + n);
      std::memset(at, options_.fill, gap);
      std::memcpy(at + gap, data, n);
      run.last = static_cast<std::uint32_t>(last);
      return;
    }
  }
  // The newest run counts as an earlier one only from here on, when another takes its place.
  if (!runs_.empty()) earlierLast_ = std::max<std::int64_t>(earlierLast_, runs_.back().last);
  // Taken before Grow moves dataSize_ past the new bytes.
  lastRunOffset_ = dataSize_;
  std::memcpy(Grow(n), data, n);
  runs_.push_back({static_cast<std::uint32_t>(address), static_cast<std::uint32_t>(last)});
}

std::vector<AddressRange> ImageBuilder::DataRanges() const { return JoinRanges(covered_); }

bool ImageBuilder::RunsAscend() const {
  // Comparing neighbours is enough, since no run ends before it starts. Runs that touch pass; runs
  // that share an address do not.
  for (std::size_t i = 1; i < runs_.size(); ++i)
    if (runs_[i].first <= runs_[i - 1].last) return false;
  return true;
}

ImageBuilder::Outcome ImageBuilder::Extent() {
  if (options_.window) {
    // A window sets the extent whatever the records held: with no record inside it, Build gives an
    // image of fill bytes alone.
    lowest_ = options_.window->first;
    highest_ = options_.window->last;
  }
  if (highest_ < lowest_) return Outcome::NoData;
  // A single run over the whole extent is handed on as it is, so no second block has to fit in
  // memory.
  if (Single()) return Outcome::Built;
  try {
    EnsureMemoryFor(Size());
  } catch (const OutOfMemoryError&) {
    return Outcome::TooLarge;
  }
  return Outcome::Built;
}

bool ImageBuilder::Single() const {
  return runs_.size() == 1 && runs_[0].first == First() && runs_[0].last == Last();
}

ImageBuilder::Outcome ImageBuilder::Build(PageBuffer& image, std::uint64_t& size) {
  if (Outcome o = Extent(); o != Outcome::Built) return o;
  size = Size();
  const std::uint64_t first = First();
  // Stopped before data_ is moved or released, since it works on that block.
  prefault_.reset();
  if (Single()) {
    image = std::move(data_);
    return Outcome::Built;
  }
  try {
    // A full 4 GiB image does not fit a 32-bit size_t; it ends as NoMemory like a failed
    // reservation.
    if (size > SIZE_MAX) throw std::bad_alloc();
    image.Reserve(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return Outcome::NoMemory;
  }
  std::uint8_t* out = reinterpret_cast<std::uint8_t*>(image.Data());
  const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(data_.Data());
  if (RunsAscend()) {
    // Only the gaps need the fill byte.
    std::uint64_t at = first;
    // at is the first address not written yet. An image from 100 to 10F with runs 104 to 107 and
    // 10A to 10B (hex) gets fill at 100 to 103, 108 to 109 and, after the loop, 10C to 10F.
    for (const Run& run : runs_) {
      std::memset(out + (at - first), options_.fill, static_cast<std::size_t>(run.first - at));
      at = std::uint64_t{run.last} + 1;
    }
    std::memset(out + (at - first), options_.fill, static_cast<std::size_t>(first + size - at));
  } else {
    // Where runs overlap or go back, run.first - at could wrap below zero, so everything is filled
    // first.
    std::memset(out, options_.fill, static_cast<std::size_t>(size));
  }
  // The order of arrival matters twice: in moves through data_ in that order, and later runs
  // overwrite earlier ones.
  for (const Run& run : runs_) {
    std::size_t n = static_cast<std::size_t>(std::uint64_t{run.last} + 1 - run.first);
    std::memcpy(out + (run.first - first), in, n);
    in += n;
  }
  data_.Release();
  return Outcome::Built;
}

ImageBuilder::Outcome ImageBuilder::BuildSparse(PageBuffer& bytes, std::uint64_t& held, std::vector<Segment>& segments) {
  prefault_.reset();
  segments.clear();
  if (RunsAscend()) {
    // The kept bytes are the runs in address order already: a run that
    // follows the one before on is one piece with it.
    std::uint64_t offset = 0;
    for (const Run& run : runs_) {
      // Runs 0 to F and 10 to 1F (hex) become one segment at offset 0, and a run at 40 starts the
      // next at offset 20. The 64-bit sum keeps a segment ending at FFFFFFFF from wrapping to 0.
      if (!segments.empty() && std::uint64_t{segments.back().last} + 1 == run.first)
        segments.back().last = run.last;
      else
        segments.push_back({run.first, run.last, offset});
      offset += std::uint64_t{run.last} - run.first + 1;
    }
    held = dataSize_;
    bytes = std::move(data_);
    return Outcome::Built;
  }
  // Runs that overlap: the union of their addresses, later runs written
  // over earlier ones.
  std::vector<AddressRange> ranges;
  for (const Run& run : runs_) ranges.push_back({run.first, run.last});
  segments = PackRanges(JoinRanges(std::move(ranges)));
  const std::uint64_t size = PackedSize(segments);
  try {
    EnsureMemoryFor(size);
    if (size > SIZE_MAX) throw std::bad_alloc();
    bytes.Reserve(static_cast<std::size_t>(size));
  } catch (const std::exception&) {
    return Outcome::NoMemory;
  }
  std::uint8_t* out = reinterpret_cast<std::uint8_t*>(bytes.Data());
  const std::uint8_t* in = reinterpret_cast<const std::uint8_t*>(data_.Data());
  for (const Run& run : runs_) {
    const std::size_t n = static_cast<std::size_t>(std::uint64_t{run.last} + 1 - run.first);
    // Finds the first segment that starts after the run; the one before it holds the run whole,
    // because the segments are the union of all runs.
    auto it = std::upper_bound(segments.begin(), segments.end(), run.first,
                               [](std::uint32_t a, const Segment& seg) { return a < seg.first; });
    const Segment& seg = *(it - 1);
    std::memcpy(out + seg.offset + (run.first - seg.first), in, n);
    in += n;
  }
  held = size;
  data_.Release();
  return Outcome::Built;
}

void ImageBuilder::Crop(std::uint64_t first, std::uint64_t end) {
  const auto last = static_cast<std::uint32_t>(end - 1);
  // Only the newest range is extended, so records in ascending order leave one entry. Others may
  // overlap until Cropped joins them.
  if (!cropped_.empty() && first >= cropped_.back().first && first <= std::uint64_t{cropped_.back().last} + 1) {
    if (last > cropped_.back().last) cropped_.back().last = last;
    return;
  }
  cropped_.push_back({static_cast<std::uint32_t>(first), last});
}

std::uint64_t ImageBuilder::Cropped() const {
  std::uint64_t bytes = 0;
  // Joined first, so that an address cropped by two records counts once.
  for (const AddressRange& r : JoinRanges(cropped_)) bytes += r.Size();
  return bytes;
}

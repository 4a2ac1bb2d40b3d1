#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "memory/PageBuffer.h"
#include "memory/Prefault.h"
#include "records/ImageOptions.h"

// Makes the image from the records of one pass over a file, whatever their
// format. The records' bytes are kept as they come, in runs of addresses
// (a record that continues the last run, lies inside it or follows it
// across a small gap joins it); the image is made at its final size once
// the extent is known. A file whose records all join, the usual case, has
// its image made without a copy.
class ImageBuilder {
 public:
  explicit ImageBuilder(const ImageOptions& options);

  // Makes room for the bytes of a text of that size at once, so that they
  // are not moved as they grow.
  void Expect(std::uint64_t textBytes);

  // A record: n bytes from `address` on (null data: a record whose bytes
  // are not read, counted for the extent only). Later records win where
  // records overlap. Bytes past 0xFFFFFFFF and outside the window are
  // dropped; under the S1/S2 rule a record without data still counts for
  // the extent.
  void Add(std::uint64_t address, const std::uint8_t* data, std::size_t n);

  // The usual record, n > 0 bytes right after the last run's, with no
  // window, below the top and room enough: where its bytes go, or null
  // (then Add). Nothing counts until Took, so bytes that turn out bad are
  // never kept.
  std::uint8_t* Room(std::uint64_t address, std::size_t n) {
    if (runs_.empty() || options_.window || n == 0 || address != std::uint64_t{runs_.back().last} + 1 ||
        address + n - 1 > 0xFFFFFFFF || dataSize_ + n > data_.Capacity())
      return nullptr;
    return reinterpret_cast<std::uint8_t*>(data_.Data()) + dataSize_;
  }
  // The record whose bytes were put where Room said.
  void Took(std::uint64_t address, std::size_t n) {
    dataSize_ += n;
    joinBudget_ += n;
    runs_.back().last = static_cast<std::uint32_t>(address + n - 1);
    if (static_cast<std::int64_t>(runs_.back().last) > highest_) highest_ = runs_.back().last;
    if (prefault_) prefault_->Reached(dataSize_);
    Covered(address, n);
  }

  enum class Outcome { Built, NoData, TooLarge, NoMemory };
  // Whether the image could be made: NoData when no address is in it,
  // TooLarge when the memory guard refuses its size.
  Outcome Extent();
  // Makes the image: `image` then holds `size` bytes, the first at First().
  Outcome Build(PageBuffer& image, std::uint64_t& size);

  // Makes a sparse image of the runs alone: `bytes` then holds `held`
  // bytes, the runs' in `segments`, ascending. Without a copy where the
  // records came in ascending order.
  Outcome BuildSparse(PageBuffer& bytes, std::uint64_t& held, std::vector<Segment>& segments);
  // Whether any record brought bytes; what the runs keep (the records'
  // bytes and the small gaps filled between them).
  bool HasRuns() const { return !runs_.empty(); }
  std::uint64_t Kept() const { return dataSize_; }

  // The extent, valid once Extent has run: what a refused image would span.
  std::uint64_t First() const { return static_cast<std::uint64_t>(lowest_); }
  std::uint64_t Last() const { return static_cast<std::uint64_t>(highest_); }
  std::uint64_t Size() const { return Last() - First() + 1; }

  // The addresses records set, ascending and apart; the rest are gaps.
  // Empty unless the options ask for them.
  std::vector<AddressRange> DataRanges() const;
  // The data records taken.
  std::uint64_t Records() const { return records_; }
  // The bytes of records that lay outside the window, left out: addresses,
  // each counted once however many records set it.
  std::uint64_t Cropped() const;

 private:
  struct Run {
    std::uint32_t first;
    std::uint32_t last;  // both included; the bytes follow the previous run's
  };

  void Append(std::uint64_t address, const std::uint8_t* data, std::size_t n);
  void Extend(std::uint64_t first, std::uint64_t last);
  // One run that is the whole extent: the kept bytes are the image.
  bool Single() const;
  std::uint8_t* Grow(std::size_t n);
  bool RunsAscend() const;
  // Counts a record of n > 0 bytes from `address` as set.
  void Covered(std::uint64_t address, std::uint64_t n) {
    ++records_;
    if (!options_.dataRanges) return;
    const auto last = static_cast<std::uint32_t>(address + n - 1);
    if (!covered_.empty() && address >= covered_.back().first && address <= std::uint64_t{covered_.back().last} + 1) {
      if (last > covered_.back().last) covered_.back().last = last;
      return;
    }
    covered_.push_back({static_cast<std::uint32_t>(address), last});
  }

  ImageOptions options_;
  // Signed, with the highest address below the lowest at first, so that a
  // record without data at address 0 (last address -1) adds nothing.
  std::int64_t lowest_ = 0xFFFFFFFF;
  std::int64_t highest_ = -1;
  PageBuffer data_;
  std::size_t dataSize_ = 0;
  std::vector<Run> runs_;
  std::size_t lastRunOffset_ = 0;
  // The highest address of the runs before the last: a gap the last run
  // fills must lie above it, or the fill would cover their bytes.
  std::int64_t earlierLast_ = -1;
  // Fill bytes a gap may still take when joined: never more than the bytes
  // the records brought, so the kept bytes stay within twice theirs.
  std::uint64_t joinBudget_ = 0;
  // What the records set, in their order: a range grows while records
  // follow on, as they usually do.
  std::vector<AddressRange> covered_;
  std::uint64_t records_ = 0;
  // What the window left out, as the records set it.
  std::vector<AddressRange> cropped_;
  void Crop(std::uint64_t first, std::uint64_t end);
  // The pages of the room Expect made, taken ahead of the records; last, so
  // that it stops before data_ goes.
  std::unique_ptr<Prefault> prefault_;
};

/*
 * Turns address ranges into an image's layout and finds where an address is held. The lookup
 * relies on segments being ascending and apart, which JoinRanges followed by PackRanges gives.
 */
#include "image/ImageFacts.h"

#include <algorithm>

std::vector<AddressRange> JoinRanges(std::vector<AddressRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const AddressRange& a, const AddressRange& b) { return a.first < b.first; });
  std::vector<AddressRange> joined;
  for (const AddressRange& r : ranges) {
    // The sum is taken in 64 bits, as a last address of 0xFFFFFFFF would wrap to 0. Ranges 0-3,
    // 4-7 and 10-12 become 0-7 and 10-12.
    if (!joined.empty() && std::uint64_t{r.first} <= std::uint64_t{joined.back().last} + 1)
      joined.back().last = std::max(joined.back().last, r.last);
    else
      joined.push_back(r);
  }
  return joined;
}

std::vector<AddressRange> DataRuns(const ImageFacts& facts, std::uint64_t size) {
  if (size == 0) return {};
  if (facts.whole || facts.data.empty())
    return {AddressRange{static_cast<std::uint32_t>(facts.address), static_cast<std::uint32_t>(facts.address + size - 1)}};
  return facts.data;
}

std::optional<Held> HeldAt(const ImageFacts& facts, std::uint64_t held, std::uint64_t address) {
  if (!facts.Sparse()) {
    if (address < facts.address || address - facts.address >= held) return std::nullopt;
    return Held{address - facts.address, held - (address - facts.address)};
  }
  // Finds the first run that starts above the address; only the one before it can hold the
  // address.
  auto it = std::upper_bound(facts.segments.begin(), facts.segments.end(), address,
                             [](std::uint64_t a, const Segment& s) { return a < s.first; });
  if (it == facts.segments.begin()) return std::nullopt;
  --it;
  if (address > it->last) return std::nullopt;
  // For a run 0x100-0x1FF at offset 0x40, address 0x110 gives offset 0x50 and count 0xF0.
  return Held{it->offset + (address - it->first), std::uint64_t{it->last} - address + 1};
}

std::vector<Segment> PackRanges(const std::vector<AddressRange>& ranges) {
  std::vector<Segment> segments;
  std::uint64_t offset = 0;
  for (const AddressRange& r : ranges) {
    segments.push_back({r.first, r.last, offset});
    offset += r.Size();
  }
  return segments;
}

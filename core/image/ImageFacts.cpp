#include "image/ImageFacts.h"

#include <algorithm>

std::vector<AddressRange> JoinRanges(std::vector<AddressRange> ranges) {
  std::sort(ranges.begin(), ranges.end(), [](const AddressRange& a, const AddressRange& b) { return a.first < b.first; });
  std::vector<AddressRange> joined;
  for (const AddressRange& r : ranges) {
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

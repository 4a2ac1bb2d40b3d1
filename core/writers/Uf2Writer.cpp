#include <algorithm>
#include <cstring>
#include <vector>

#include "base/Rows.h"
#include "base/Text.h"
#include "image/Uf2.h"
#include "writers/ImageWriter.h"

// UF2: a 512-byte block for every 256-byte page that holds data, the page
// filled with the fill byte where the data does not cover it, so that the
// flash then holds what a checksum over the image assumed. Every block
// names the family (-family:); an RP2350 file begins with the one block of
// the absolute family that its boot ROM needs (erratum E10).

namespace {

constexpr std::uint32_t kPage = uf2::kPayload;

// The pages that hold data, ascending: a page two runs share is one.
std::vector<std::uint32_t> Pages(const RenderInput& in) {
  std::vector<std::uint32_t> pages;
  for (const AddressRange& r : WrittenRanges(in)) {
    std::uint64_t page = r.first & ~std::uint64_t{kPage - 1};
    if (!pages.empty() && page <= pages.back()) page = std::uint64_t{pages.back()} + kPage;
    for (; page <= r.last; page += kPage) pages.push_back(static_cast<std::uint32_t>(page));
  }
  return pages;
}

bool AbsoluteBlock(const RenderInput& in, const std::vector<std::uint32_t>& pages) {
  const uf2::Family* family = uf2::FamilyOf(in.facts.family.value_or(0));
  return family && family->absoluteBlock &&
         !std::binary_search(pages.begin(), pages.end(), uf2::kRp2350AbsoluteBlock);
}

void PutBlock(std::uint8_t* b, std::uint32_t target, std::uint32_t number, std::uint32_t count, std::uint32_t family) {
  std::memset(b, 0, uf2::kBlock);
  uf2::Put32(b, uf2::kMagicStart0);
  uf2::Put32(b + 4, uf2::kMagicStart1);
  uf2::Put32(b + 8, uf2::kFamilyPresent);
  uf2::Put32(b + 12, target);
  uf2::Put32(b + 16, kPage);
  uf2::Put32(b + 20, number);
  uf2::Put32(b + 24, count);
  uf2::Put32(b + 28, family);
  uf2::Put32(b + 508, uf2::kMagicEnd);
}

// The page's bytes: the image's where it holds the address, else the fill.
void PutPage(std::uint8_t* out, const RenderInput& in, std::uint32_t page) {
  std::memset(out, in.facts.fill, kPage);
  const std::uint64_t pageEnd = std::uint64_t{page} + kPage;
  auto copy = [&](std::uint64_t from, std::uint64_t to, std::uint64_t offset) {
    if (from < to) std::memcpy(out + (from - page), in.bytes.data() + offset, static_cast<std::size_t>(to - from));
  };
  if (!in.facts.Sparse()) {
    const std::uint64_t first = in.facts.address, end = first + in.bytes.size();
    const std::uint64_t from = std::max<std::uint64_t>(page, first);
    copy(from, std::min(pageEnd, end), from - first);
    return;
  }
  const std::vector<Segment>& segments = in.facts.segments;
  auto it = std::upper_bound(segments.begin(), segments.end(), page,
                             [](std::uint64_t a, const Segment& seg) { return a < seg.first; });
  if (it != segments.begin()) --it;
  for (; it != segments.end() && it->first < pageEnd; ++it) {
    const std::uint64_t from = std::max<std::uint64_t>(page, it->first);
    copy(from, std::min<std::uint64_t>(pageEnd, std::uint64_t{it->last} + 1), it->offset + (from - it->first));
  }
}

void Preview(const RenderInput& in, TextLines& out) {
  const std::vector<std::uint32_t> pages = Pages(in);
  const std::uint32_t family = in.facts.family.value_or(0);
  out.Add("UF2 for " + uf2::FamilyText(family) + ": " + std::to_string(pages.size()) +
          (pages.size() == 1 ? " block" : " blocks") + " of 256 bytes");
  if (AbsoluteBlock(in, pages))
    out.Add("block of the absolute family at " + HexText(uf2::kRp2350AbsoluteBlock, 8) + " first (RP2350, erratum E10)");
  for (std::size_t i = 0; i < pages.size();) {
    std::size_t j = i + 1;
    while (j < pages.size() && pages[j] == pages[j - 1] + kPage) ++j;
    out.Add(HexText(pages[i], 8) + "-" + HexText(std::uint64_t{pages[j - 1]} + kPage - 1, 8) + ": blocks " +
            std::to_string(i) + " to " + std::to_string(j - 1));
    i = j;
  }
}

void Write(const RenderInput& in, const std::function<void(std::string_view)>& chunk) {
  const std::vector<std::uint32_t> pages = Pages(in);
  const std::uint32_t family = in.facts.family.value_or(0);
  constexpr std::size_t kBatch = 2048;  // blocks a write: 1 MiB
  std::vector<std::uint8_t> buffer(kBatch * uf2::kBlock);
  auto flush = [&](std::size_t blocks) {
    chunk(std::string_view(reinterpret_cast<const char*>(buffer.data()), blocks * uf2::kBlock));
  };
  if (AbsoluteBlock(in, pages)) {
    PutBlock(buffer.data(), uf2::kRp2350AbsoluteBlock, 0, 1, uf2::kAbsoluteFamily);
    std::memset(buffer.data() + 32, 0xFF, kPage);
    flush(1);
  }
  const auto count = static_cast<std::uint32_t>(pages.size());
  std::size_t used = 0;
  for (std::uint32_t i = 0; i < count; ++i) {
    std::uint8_t* b = buffer.data() + used * uf2::kBlock;
    PutBlock(b, pages[i], i, count, family);
    PutPage(b + 32, in, pages[i]);
    if (++used == kBatch) {
      flush(used);
      used = 0;
    }
  }
  if (used) flush(used);
}

}  // namespace

TABULATRIX_ROW(ImageWriter, kUf2Writer, 80);
const ImageWriter kUf2Writer{.name = "uf2",
                             .preview = Preview,
                             .write = Write,
                             .readsRanges = true,
                             .sparse = true,
                             .extensions = ".uf2"};

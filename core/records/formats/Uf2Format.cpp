/*
 * Reads UF2 files in two passes over their blocks. The first checks each block's header and books
 * its number under its family; between the two, one family is chosen and checked for gaps. The
 * second pass hands that family's payloads to the sink. Each Fault is thrown before the second
 * pass, so a refused file adds no bytes. Notes tell which blocks were left out, and the result's
 * parts list the families held.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Rows.h"
#include "base/Text.h"
#include "image/Uf2.h"
#include "records/ImageBuilder.h"
#include "records/formats/FormatRows.h"

// UF2 files as the bootloaders take them: each block's payload at its
// target address. A file may hold the blocks of several families one after
// another, each numbered on its own; one family is read.

namespace {

// One past the greatest 32-bit key, so blocks without a family cannot be mixed up with those of a
// real one, and they sort last in the map. The same value serves as the end of the 32-bit address
// space in Scan's range check.
constexpr std::uint64_t kNoFamily = std::uint64_t{1} << 32;

using Fault = BinaryFormat::Fault;

std::string FamilyName(std::uint64_t key) {
  // kNoFamily has to be ruled out before the cast, which would turn it into family 0.
  return key == kNoFamily ? std::string("no family") : uf2::FamilyText(static_cast<std::uint32_t>(key));
}

struct Block {
  std::size_t index;  // in the file
  std::uint32_t flags, target, size, number, count;
  std::uint64_t family;
  // Points into the span given to Scan, so a Block is good only as long as that span.
  const std::uint8_t* payload;
};

// The blocks of one family, by their numbers.
struct Numbering {
  // As the family's first block states it; the later ones must agree.
  std::uint32_t count = 0;
  // One entry for each number below count, true once that block has been met.
  std::vector<bool> seen;
  // 0 marks an entry the map has just made, whose count is not set yet.
  std::size_t blocks = 0;
};

class Uf2Reader final : public BinaryFormat {
 public:
  explicit Uf2Reader(const ImageOptions& options) : options_(options) {}

 private:
  void Scan(std::span<const std::uint8_t> file, ImageBuilder& sink, ScanResult& result) const override;
  // A reference, not a copy: the options must outlive the reader.
  const ImageOptions& options_;
};

std::string At(std::size_t index) {
  return "block " + std::to_string(index) + " (offset " + std::to_string(index * uf2::kBlock) + ")";
}

void Uf2Reader::Scan(std::span<const std::uint8_t> file, ImageBuilder& sink, ScanResult& result) const {
  // A file of 1300 bytes ends inside block 2 (offset 1024). An empty file passes; without a family
  // asked for it yields no bytes, no parts and no fault.
  if (file.size() % uf2::kBlock != 0)
    throw Fault{"the file ends inside " + At(file.size() / uf2::kBlock) + ": its size " + std::to_string(file.size()) +
                " is no multiple of 512."};
  std::vector<Block> blocks;
  std::map<std::uint64_t, Numbering> families;
  bool rp2350 = false;
  for (std::size_t i = 0; i < file.size() / uf2::kBlock; ++i) {
    const std::uint8_t* p = file.data() + i * uf2::kBlock;
    if (uf2::Get32(p) != uf2::kMagicStart0 || uf2::Get32(p + 4) != uf2::kMagicStart1 ||
        uf2::Get32(p + 508) != uf2::kMagicEnd)
      throw Fault{At(i) + " has a bad magic number: this is no UF2 block."};
    Block b{i, uf2::Get32(p + 8), uf2::Get32(p + 12), uf2::Get32(p + 16), uf2::Get32(p + 20), uf2::Get32(p + 24),
            kNoFamily, p + 32};
    // The word at offset 28 is taken as a family only under this flag; otherwise the key stays
    // kNoFamily.
    if (b.flags & uf2::kFamilyPresent) b.family = uf2::Get32(p + 28);
    if (b.size > uf2::kMostPayload)
      throw Fault{At(i) + " carries " + std::to_string(b.size) + " bytes, more than a block's 476."};
    // This refuses a count of 0 too, since no number is below it. With the check that a family's
    // counts agree, it keeps the index into seen within range.
    if (b.number >= b.count)
      throw Fault{At(i) + " is numbered " + std::to_string(b.number) + " of " + std::to_string(b.count) + "."};
    // Summed in 64 bits, so that it cannot wrap: 256 bytes at 0xFFFFFF00 end exactly at
    // 0x100000000 and pass.
    if (std::uint64_t{b.target} + b.size > kNoFamily)
      throw Fault{At(i) + "'s " + std::to_string(b.size) + " bytes at " + HexText(b.target, 8) + " reach past 0xFFFFFFFF."};
    // (A count past the file's blocks is a file cut off; it is no
    // allocation's size either.)
    if (b.count > file.size() / uf2::kBlock)
      throw Fault{At(i) + " counts " + std::to_string(b.count) + " blocks, more than the file's " +
                  std::to_string(file.size() / uf2::kBlock) + ": the file is cut off or incomplete."};
    Numbering& n = families[b.family];
    if (n.blocks == 0) {
      n.count = b.count;
      n.seen.assign(b.count, false);
    } else if (n.count != b.count) {
      throw Fault{At(i) + " counts " + std::to_string(b.count) + " blocks of " + FamilyName(b.family) + ", the ones before " +
                  std::to_string(n.count) + "."};
    }
    if (n.seen[b.number])
      throw Fault{At(i) + " is numbered " + std::to_string(b.number) + " of " + FamilyName(b.family) +
                  " again: a block is repeated."};
    n.seen[b.number] = true;
    ++n.blocks;
    // kNoFamily is cut to 0 by the mask, so a match for it must not count; the condition tests the
    // full key again.
    if (const uf2::Family* known = uf2::FamilyOf(static_cast<std::uint32_t>(b.family & 0xFFFFFFFF));
        known && b.family != kNoFamily && known->absoluteBlock)
      rp2350 = true;
    blocks.push_back(b);
  }
  // The RP2350's extra block at the flash's end is for the boot ROM alone.
  std::size_t absolute = 0;
  // Without this, a file with one real family and the extra block would count as two families and
  // be refused below. Asking for the absolute family by name keeps its blocks.
  if (rp2350 && options_.family != uf2::kAbsoluteFamily) {
    auto it = families.find(uf2::kAbsoluteFamily);
    if (it != families.end()) {
      std::size_t at = 0, others = 0;
      for (const Block& b : blocks)
        if (b.family == uf2::kAbsoluteFamily) (b.target == uf2::kRp2350AbsoluteBlock ? at : others)++;
      // One block at another address means the family carries data of its own: it then stays
      // whole, the extra block included.
      if (others == 0) {
        families.erase(it);
        absolute = at;
      }
    }
  }
  // Stays kNoFamily for a file of no blocks, where the loops below find nothing to do.
  std::uint64_t chosen = kNoFamily;
  if (options_.family) {
    chosen = *options_.family;
    if (!families.count(chosen)) {
      std::string held;
      for (const auto& [key, n] : families) held += (held.empty() ? "" : ", ") + FamilyName(key);
      throw Fault{"it holds no block of family " + uf2::FamilyText(*options_.family) + ", only of " + held + "."};
    }
  } else if (families.size() > 1) {
    std::string held;
    for (const auto& [key, n] : families) held += (held.empty() ? "" : ", ") + FamilyName(key);
    throw Fault{"it holds the blocks of several families (" + held + "); " + Field::Family + " names the one to read."};
  } else if (!families.empty()) {
    chosen = families.begin()->first;
  }
  // Only the chosen family must be complete; a gap in another stops nothing. With a count of 3 and
  // blocks 0 and 2 seen, block 1 is reported.
  for (const auto& [key, n] : families) {
    if (key != chosen) continue;
    for (std::uint32_t k = 0; k < n.count; ++k)
      if (!n.seen[k])
        throw Fault{"block " + std::to_string(k) + " of the " + std::to_string(n.count) + " of " + FamilyName(key) +
                    " is missing: the file is cut off or incomplete."};
  }
  std::uint64_t notMain = 0, containers = 0;
  for (const Block& b : blocks) {
    if (b.family != chosen) continue;
    // Tested first, so a block with both flags is counted once, as a container. Blocks left out
    // here still counted as present in the check for gaps.
    if (b.flags & uf2::kFileContainer) {
      ++containers;
      continue;
    }
    if (b.flags & uf2::kNotMainFlash) {
      ++notMain;
      continue;
    }
    // Bytes 476 on may hold extension tags (0x8000) or an MD5 (0x4000):
    // neither is data.
    if (b.size) sink.Add(b.target, b.payload, b.size);
  }
  auto said = [&](std::uint64_t n, const std::string& what) {
    if (n) result.notes.push_back({0, std::to_string(n) + (n == 1 ? " block " : " blocks ") + what, true});
  };
  said(notMain, "marked \"not main flash\" left out.");
  said(containers, "of a file container left out.");
  said(absolute, "of the absolute family at " + HexText(uf2::kRp2350AbsoluteBlock, 8) + " (the RP2350's boot ROM block) left out.");
  // An absolute family erased above is not listed here; its note alone tells of it.
  for (const auto& [key, n] : families) {
    const uf2::Family* known = key == kNoFamily ? nullptr : uf2::FamilyOf(static_cast<std::uint32_t>(key));
    result.parts.push_back({"family", known ? std::string(known->name) : "-", std::nullopt,
                            {key == kNoFamily ? "-" : HexText(key, 8),
                             std::to_string(n.blocks) + (n.blocks == 1 ? " block" : " blocks"),
                             key == chosen ? "read" : "not read"}});
  }
}

std::unique_ptr<FormatReader> MakeUf2(const ImageOptions& options, const FormatRow&) {
  return std::make_unique<Uf2Reader>(options);
}

}  // namespace

TABULATRIX_ROW(FormatRow, kUf2Format, 50);
// BuildLists.cpp splits the extensions at blanks and makes the pair uf2:.uf2 of this one.
const FormatRow kUf2Format{.name = "uf2",
                           .helpText = "uf2",
                           .make = MakeUf2,
                           .recordsName = "UF2 blocks",
                           .extensions = ".uf2"};

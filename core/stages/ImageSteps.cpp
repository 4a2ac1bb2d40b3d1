/*
 * Changes a loaded image in place and keeps its facts in step with it. Byte i of the image lies at
 * facts.address + i, so Cover, which WidenRuns and ApplyPut grow the image through, moves that
 * address together with the bytes. Each of those two then records what it set in facts.data, and
 * ApplyPut also in facts.puts, from which SetRanges and OwnerOf tell real data from padding.
 * Swapping belongs after the padding, the puts and the checksum, since it reorders whatever bytes
 * it finds. Refusals are thrown as ConversionError, failed allocations as OutOfMemoryError.
 */
#include "stages/ImageSteps.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "base/Errors.h"
#include "base/Text.h"
#include "memory/MemoryGuard.h"

namespace {

std::string Hex(std::uint64_t value) { return HexText(value, 8); }

// Grows the image to hold first..last, the new bytes the fill byte, as a
// load would take it: refused where a window fixed the image or where the
// memory would not hold it.
void Cover(Bytes& bytes, ImageFacts& facts, std::uint64_t first, std::uint64_t last, const Said& what) {
  const std::uint64_t imageFirst = facts.address;
  const std::uint64_t imageEnd = imageFirst + bytes.size();
  // An empty image has no address to keep, so it starts at `first` and needs no fill in front.
  if (bytes.empty()) {
    facts.address = first;
  } else if (first >= imageFirst && last < imageEnd) {
    return;
  }
  if (!bytes.empty() && facts.whole)
    throw ConversionError(what + ": " + Hex(first) + " to " + Hex(last) + " lies outside the image " + Hex(imageFirst) +
                          " to " + Hex(imageEnd - 1) + " that " + Field::Range + " fixes");
  // The image stays one block, so a gap before the new range is filled too: 0x100 to 0x1FF made to
  // cover 0x300 to 0x303 ends at 0x304 and spans 0x204 bytes, 0x200 to 0x2FF being fill.
  const std::uint64_t newFirst = bytes.empty() ? first : std::min(first, imageFirst);
  const std::uint64_t newEnd = bytes.empty() ? last + 1 : std::max(last + 1, imageEnd);
  const std::uint64_t span = newEnd - newFirst;
  // Grown downwards the image is made anew beside the old one.
  const bool down = !bytes.empty() && newFirst < imageFirst;
  try {
    EnsureMemoryFor(down ? span : span - bytes.size());
  } catch (const OutOfMemoryError&) {
    // Thrown anew so that the message names the step and the span it asked for.
    throw ConversionError(what + ": the image " + Hex(newFirst) + " to " + Hex(newEnd - 1) + " would span " +
                          std::to_string(span) + " bytes, more than the memory allows");
  }
  try {
    // Where size_t has 32 bits the casts below would cut the span short; this takes the same way
    // out as a failed allocation.
    if (span > SIZE_MAX) throw std::bad_alloc();
    if (!down) {
      bytes.Extend(static_cast<std::size_t>(span), facts.fill);
    } else {
      // Grown downwards: the bytes move up in a fresh image.
      Bytes grown;
      grown.Reallocate(static_cast<std::size_t>(span));
      // The count of new bytes in front, and so the old data's offset in the fresh image. The last
      // memset fills what lies above the old data, nothing when only the start moved.
      const std::size_t below = static_cast<std::size_t>(imageFirst - newFirst);
      std::memset(grown.data(), facts.fill, below);
      std::memcpy(grown.data() + below, bytes.data(), bytes.size());
      std::memset(grown.data() + below + bytes.size(), facts.fill, static_cast<std::size_t>(span) - below - bytes.size());
      bytes = std::move(grown);
    }
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  }
  facts.address = newFirst;
}

}  // namespace

std::string PutRequest::KindName() const {
  switch (kind) {
    case Kind::Text: return "text";
    case Kind::Length: return bigEndian ? "length-be" : "length";
    // A big-endian value of 2 bytes gives "u16-be".
    case Kind::Value: return std::string(1, 'u').append(std::to_string(8 * bytes)).append(bigEndian ? "-be" : "");
  }
  return {};
}

// Depends on facts.pad, which WidenRuns itself does not set: while it is 0, facts.data is returned
// as it stands.
std::vector<AddressRange> SetRanges(const ImageFacts& facts) {
  // Only a widening (-pad:, a UF2 family's sectors) makes the data more
  // than what was set.
  if (!facts.pad) return facts.data;
  std::vector<AddressRange> set;
  for (const InputAccount& input : facts.inputs) set.insert(set.end(), input.data.begin(), input.data.end());
  // A put's size counts a text's NUL, and ApplyPut has refused puts past 0xFFFFFFFF, so this end
  // cannot wrap.
  for (const ImageFacts::Put& put : facts.puts) set.push_back({put.at, put.at + put.size - 1});
  return JoinRanges(std::move(set));
}

// Neither loop stops at a match: a later input replaces an earlier one, and a put replaces them
// all.
std::string OwnerOf(const ImageFacts& facts, std::uint32_t address) {
  std::string owner = "an input";
  for (const InputAccount& input : facts.inputs)
    for (const AddressRange& own : input.data)
      if (own.first <= address && address <= own.last) owner = input.name;
  // Compared as a distance because put.at + put.size can wrap: for 4 bytes at 0xFFFFFFFC the sum
  // is 0 in 32 bits, while address 0xFFFFFFFE still gives 2 < 4.
  for (const ImageFacts::Put& put : facts.puts)
    if (put.at <= address && address - put.at < put.size) owner = put.given;
  return owner;
}

std::uint64_t WidenRuns(Bytes& bytes, ImageFacts& facts, std::uint32_t unit, const Said& what) {
  const std::vector<AddressRange> runs = DataRuns(facts, bytes.size());
  if (runs.empty() || unit <= 1) return 0;
  // Rounding by mask needs a unit that is a power of two.
  const std::uint64_t mask = std::uint64_t{unit} - 1;
  // A fixed image is only checked, never widened, so it gains no bytes.
  if (facts.whole) {
    const AddressRange& window = runs.front();
    if ((window.first & mask) != 0 || ((std::uint64_t{window.last} + 1) & mask) != 0)
      throw ConversionError(what + ": the image " + Hex(window.first) + " to " + Hex(window.last) + " that " +
                            Field::Range + " fixes does not lie on " + std::to_string(unit) +
                            "-byte boundaries");
    return 0;
  }
  std::vector<AddressRange> wide;
  std::uint64_t before = 0, after = 0;
  for (const AddressRange& r : runs) {
    before += r.Size();
    // With a unit of 0x100 the run 0x1010 to 0x10F3 becomes 0x1000 to 0x10FF. The end is rounded
    // in 64 bits because a run near the top rounds up to 0x100000000 before the 1 is taken off.
    const std::uint64_t first = r.first & ~mask;
    const std::uint64_t last = ((std::uint64_t{r.last} + 1 + mask) & ~mask) - 1;
    wide.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)});
  }
  wide = JoinRanges(std::move(wide));
  // Counted after joining, so a page two runs share counts once: 0x1000 to 0x100F and 0x1080 to
  // 0x108F go from 32 bytes to 256, a gain of 224.
  for (const AddressRange& r : wide) after += r.Size();
  Cover(bytes, facts, wide.front().first, wide.back().last, what);
  facts.data = std::move(wide);
  return after - before;
}

void ApplyPut(Bytes& bytes, ImageFacts& facts, const PutRequest& put, bool laterWins) {
  std::string payload;
  std::string shown;
  if (put.kind == PutRequest::Kind::Text) {
    payload = put.text;
    // The NUL is written and counted in the put's size, but left out of the text shown.
    payload.push_back('\0');
    // The memory map's lines are tab-separated: control characters and
    // backslashes are shown escaped.
    for (char c : put.text) {
      // Where char is signed, bytes from 0x80 up would be negative and pass for control
      // characters.
      const auto u = static_cast<unsigned char>(c);
      if (c == '\\')
        shown += "\\\\";
      else if (u < 32 || u == 127)
        shown.append("\\x").append(HexText(u, 2, ""));
      else
        shown += c;
    }
  } else {
    std::uint64_t value = put.value;
    if (put.kind == PutRequest::Kind::Length) {
      // Without a span this is the image's size before Cover grows it, so a length put beyond the
      // end does not count itself.
      value = put.span ? put.span->Size() : bytes.size();
      if (value > 0xFFFFFFFF)
        throw ConversionError(put.given + ": the length " + std::to_string(value) + " does not fit 32 bits");
    }
    for (unsigned i = 0; i < put.bytes; ++i) {
      // 0x1234 in 2 bytes is written 34 12, or 12 34 when big-endian.
      const unsigned shift = 8 * (put.bigEndian ? put.bytes - 1 - i : i);
      payload.push_back(static_cast<char>(value >> shift));
    }
    shown = HexText(value, static_cast<int>(2 * put.bytes));
  }
  const std::uint64_t last = std::uint64_t{put.at} + payload.size() - 1;
  if (last > 0xFFFFFFFF)
    throw ConversionError(put.given + ": " + std::to_string(payload.size()) + " bytes at " + Hex(put.at) +
                          " reach past 0xFFFFFFFF");
  Cover(bytes, facts, put.at, last, put.given);
  // Taken only after Cover, which may move both the bytes and facts.address.
  std::uint8_t* at = bytes.data() + (put.at - facts.address);
  if (!laterWins) {
    // Over bytes something set, only the same bytes: anything else would
    // change that data without a word.
    for (const AddressRange& r : SetRanges(facts)) {
      if (r.last < put.at || r.first > last) continue;
      // Only the shared part is compared: a put at 0x104 to 0x107 over data at 0x100 to 0x105
      // checks 0x104 and 0x105.
      const std::uint64_t from = std::max<std::uint64_t>(r.first, put.at);
      const std::uint64_t to = std::min<std::uint64_t>(r.last, last);
      for (std::uint64_t a = from; a <= to; ++a)
        if (at[a - put.at] != static_cast<std::uint8_t>(payload[a - put.at]))
          throw ConversionError(put.given + " would replace bytes " + OwnerOf(facts, static_cast<std::uint32_t>(a)) +
                                " sets at " + Hex(a) + "; " + Field::Overlap + "later lets the put win");
    }
  }
  std::memcpy(at, payload.data(), payload.size());
  facts.data.push_back({put.at, static_cast<std::uint32_t>(last)});
  facts.data = JoinRanges(std::move(facts.data));
  // Recorded last, so the check above sees only earlier puts.
  facts.puts.push_back({put.given, put.KindName(), put.at, static_cast<std::uint32_t>(payload.size()), shown});
}

void SwapGroups(Bytes& bytes, ImageFacts& facts, unsigned group) {
  const std::vector<AddressRange> runs = DataRuns(facts, bytes.size());
  const Said what = Field::Swap + std::to_string(group);
  for (const AddressRange& r : runs)
    if (r.first % group != 0 || (std::uint64_t{r.last} + 1) % group != 0) {
      // What would mend it: a wider -pad:, unless a window fixes the image
      // or a put or the checksum, written after the padding, ends off it.
      Said mend = "; " + Field::Pad + std::to_string(group) + " widens it";
      // Padding cannot help a fixed image, so that case is tested first.
      if (facts.whole)
        mend = ", and the image " + Field::Range + " fixes must lie on them";
      else if (facts.pad >= group)
        mend = ": a " + Field::Put + " or the checksum, written after " + Field::Pad + std::to_string(facts.pad) +
               ", ends it there";
      throw ConversionError(what + ": the run " + Hex(r.first) + " to " + Hex(r.last) + " does not start and end on " +
                            std::to_string(group) + "-byte groups" + mend);
    }
  // Every run has passed the check by now, so a refusal leaves no run half swapped. With a group
  // of 4, 11 22 33 44 becomes 44 33 22 11.
  for (const AddressRange& r : runs) {
    std::uint8_t* p = bytes.data() + (r.first - facts.address);
    for (std::uint64_t n = r.Size(); n >= group; n -= group, p += group) std::reverse(p, p + group);
  }
  facts.swap = group;
}

// Only the image's tail grows and the facts stay as they are, so this fill is not counted as data.
// 10 bytes with a width of 4 gain 2; an empty image stays empty.
std::uint64_t FillLastWord(Bytes& bytes, const ImageFacts& facts, unsigned width) {
  const std::size_t rest = bytes.size() % width;
  if (width <= 1 || rest == 0) return 0;
  try {
    bytes.Extend(bytes.size() + (width - rest), facts.fill);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryError();
  }
  return width - rest;
}

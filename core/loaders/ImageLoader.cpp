#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <utility>

#include "base/Errors.h"
#include "base/Text.h"
#include "loaders/Loaders.h"
#include "memory/MemoryGuard.h"

namespace {

constexpr std::int64_t kTop = 0xFFFFFFFF;

// A refused image: the reason, which names the files, under the error line.
Loaded Refused(Said reason) {
  Loaded result;
  result.failure = Failure{.reason = std::move(reason), .amongLines = true};
  return result;
}

// A failure after what the inputs before it said, which still stands.
Loaded After(Diagnostics& before, Loaded failed) {
  failed.failure->after += before.lines.size();
  failed.notes.lines.insert(failed.notes.lines.begin(), std::make_move_iterator(before.lines.begin()),
                            std::make_move_iterator(before.lines.end()));
  return failed;
}

// One input, read and moved to its place.
struct InputImage {
  Loaded loaded;
  std::string name;
  std::int64_t first = 0;  // the image's first address; empty: no bytes
  bool Empty() const { return loaded.bytes.empty(); }
  std::int64_t Last() const {
    return first + static_cast<std::int64_t>(ImageSpan(loaded.facts, loaded.bytes.size())) - 1;
  }
  // The byte at an address the input sets, and those after it in its run.
  const std::uint8_t* At(std::uint32_t address) const {
    if (!loaded.facts.Sparse()) return loaded.bytes.data() + (address - first);
    return loaded.bytes.data() + HeldAt(loaded.facts, loaded.bytes.size(), address)->offset;
  }
};

AddressRange Moved(AddressRange r, std::int64_t move) {
  return {static_cast<std::uint32_t>(r.first + move), static_cast<std::uint32_t>(r.last + move)};
}

// The window in an input's own addresses, before its move; none where the
// input cannot reach it.
std::optional<AddressWindow> OwnWindow(const AddressWindow& window, std::int64_t move) {
  const std::int64_t first = std::max<std::int64_t>(std::int64_t{window.first} - move, 0);
  const std::int64_t last = std::min<std::int64_t>(std::int64_t{window.last} - move, kTop);
  if (first > last) return std::nullopt;
  return AddressWindow{static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)};
}

// Reads one input; false with the failure in `failed`.
bool Read(const NamedInput& named, const ImageOptions& records, InputImage& part, Loaded& failed) {
  part.name = named.name;
  if (named.format) {
    ImageOptions options = records;
    options.format = named.format;
    options.window.reset();
    options.dataRanges = true;
    part.loaded = LoadMhxFile(named.name, options);
    // An input whose records lie too far apart to hold whole is read within
    // the window, where one is given: what it sets there is then all that
    // is checked against the other inputs.
    if (part.loaded.failure && part.loaded.failure->tooLarge && records.window) {
      options.window = OwnWindow(*records.window, named.move);
      options.givenWindow = records.window;
      if (options.window) {
        part.loaded = LoadMhxFile(named.name, options);
        part.loaded.facts.whole = false;
      }
    }
  } else {
    part.loaded = LoadBinFile(named.name);
  }
  if (part.loaded.failure) {
    // Of several inputs, the one that failed is named.
    Failure& failure = *part.loaded.failure;
    if (failure.reason.empty() && part.loaded.notes.lines.empty()) failure = {.file = named.name, .reason = "no data."};
    failed = std::move(part.loaded);
    return false;
  }
  ImageFacts& facts = part.loaded.facts;
  part.first = static_cast<std::int64_t>(facts.address) + named.move;
  if (part.Empty()) return true;
  std::int64_t lowest = part.first, highest = part.Last();
  if (facts.start) {
    lowest = std::min(lowest, static_cast<std::int64_t>(*facts.start) + named.move);
    highest = std::max(highest, static_cast<std::int64_t>(*facts.start) + named.move);
  }
  const std::string by = HexText(static_cast<std::uint64_t>(named.move < 0 ? -named.move : named.move), 1);
  if (lowest < 0) {
    failed = Refused(named.name + " moved down by " + by + " would lie below address 0.");
    return false;
  }
  if (highest > kTop) {
    failed = Refused(named.move ? named.name + " moved up by " + by + " would reach past 0xFFFFFFFF."
                               : named.name + " holds more bytes than the addresses up to 0xFFFFFFFF.");
    return false;
  }
  if (named.move) {
    for (AddressRange& r : facts.data) r = Moved(r, named.move);
    for (Segment& seg : facts.segments) {
      seg.first = static_cast<std::uint32_t>(seg.first + named.move);
      seg.last = static_cast<std::uint32_t>(seg.last + named.move);
    }
    if (facts.start) facts.start = static_cast<std::uint32_t>(*facts.start + named.move);
    // A segment start (Intel HEX 03) moves as CS:IP while the real mode's
    // megabyte holds it; above, it can only be a linear start (05).
    if (facts.segmentStart && facts.start) {
      const std::uint32_t address = *facts.start;
      if (address <= 0xFFFFF) {
        const std::uint32_t cs = (address >> 4) & 0xF000;
        facts.segmentStart = cs << 16 | (address - 16 * cs);
      } else {
        facts.segmentStart.reset();
        part.loaded.notes.lines.emplace_back(
            named.name + ": its segment start address (03) moved to " + HexText(address, 8) +
                " lies past 0xFFFFF; it is a linear one (05) now.",
            Note::Log::Always);
      }
    } else {
      facts.segmentStart.reset();
    }
    for (InputAccount& input : facts.inputs) {
      for (AddressRange& r : input.data) r = Moved(r, named.move);
      for (InputPart& own : input.parts)
        if (own.range) own.range = Moved(*own.range, named.move);
    }
  }
  return true;
}

// The first addresses that part `later` and an earlier one both set to
// different bytes, as a refusal; none when all they share is equal. Takes
// the later part's ranges as the owner of their addresses from then on.
std::optional<std::string> Collide(const std::vector<InputImage>& parts, std::size_t later,
                                   std::map<std::uint32_t, std::pair<std::uint32_t, std::size_t>>& owners, bool check) {
  const InputImage& b = parts[later];
  for (const AddressRange& r : b.loaded.facts.data) {
    auto it = owners.upper_bound(r.first);
    if (it != owners.begin() && std::prev(it)->second.first >= r.first) --it;
    while (it != owners.end() && it->first <= r.last) {
      const std::uint32_t first = it->first, last = it->second.first;
      const std::size_t owner = it->second.second;
      if (check) {
        const InputImage& a = parts[owner];
        const std::uint32_t lo = std::max(first, r.first), hi = std::min(last, r.last);
        const std::uint8_t* pa = a.At(lo);
        const std::uint8_t* pb = b.At(lo);
        const std::size_t n = std::size_t{hi} - lo + 1;
        const std::size_t at = static_cast<std::size_t>(std::mismatch(pa, pa + n, pb).first - pa);
        if (at < n) {
          std::size_t end = at;
          while (end + 1 < n && pa[end + 1] != pb[end + 1]) ++end;
          return a.name + " and " + b.name + " write different bytes at " + HexText(lo + at, 8) + "-" +
                 HexText(lo + end, 8) + ".";
        }
      }
      it = owners.erase(it);
      if (first < r.first) owners[first] = {r.first - 1, owner};
      if (last > r.last) owners[r.last + 1] = {last, owner};
    }
    owners[r.first] = {r.last, later};
  }
  return std::nullopt;
}

}  // namespace

Loaded LoadImage(const LoadRequest& request) {
  const NamedInput& only = request.inputs.front();
  if (request.inputs.size() == 1 && only.format && only.move == 0) {
    ImageOptions options = request.records;
    options.format = only.format;
    return LoadMhxFile(only.name, options);
  }
  std::vector<InputImage> parts(request.inputs.size());
  Loaded result;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    Loaded failed;
    if (!Read(request.inputs[i], request.records, parts[i], failed)) return After(result.notes, std::move(failed));
    for (Note& note : parts[i].loaded.notes.lines) result.notes.lines.push_back(std::move(note));
  }
  // Bytes that differ between inputs are refused wherever they lie, inside
  // the window or not: one of the two files is not what the build meant.
  std::map<std::uint32_t, std::pair<std::uint32_t, std::size_t>> owners;
  std::int64_t lowest = kTop + 1, highest = -1;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].Empty()) continue;
    lowest = std::min(lowest, parts[i].first);
    highest = std::max(highest, parts[i].Last());
    if (auto collision = Collide(parts, i, owners, !request.laterWins))
      return After(result.notes, Refused(std::move(*collision)));
  }
  owners.clear();
  const std::optional<AddressWindow>& window = request.records.window;
  const std::uint8_t fill = request.records.fill;
  if (parts.size() == 1 && !window && !parts[0].Empty()) {
    // One input, moved: its own image is the image.
    Loaded& one = parts[0].loaded;
    one.facts.address = static_cast<std::uint64_t>(parts[0].first);
    one.facts.fill = fill;
    one.facts.whole = false;
    one.notes = std::move(result.notes);
    return std::move(one);
  }
  if (window) {
    lowest = window->first;
    highest = window->last;
  }
  if (highest < lowest) {
    return result.FailAfterNotes(request.inputs.size() == 1 ? Failure{.file = only.name, .reason = "no data."}
                                                            : Failure{.reason = "No input holds data."});
  }
  const std::uint64_t size = static_cast<std::uint64_t>(highest - lowest) + 1;
  // The gaps left out where the command can do without them and holding
  // them would take far more than the data, or the memory there is.
  bool sparse = false;
  std::uint64_t setBytes = 0;
  if (request.records.sparse && !window) {
    for (const InputImage& part : parts) {
      sparse = sparse || part.loaded.facts.Sparse();
      for (const AddressRange& r : part.loaded.facts.data) setBytes += r.Size();
    }
    const std::uint64_t reach = request.records.reach.value_or(0);
    const std::uint64_t spanned = reach > static_cast<std::uint64_t>(highest) ? reach - static_cast<std::uint64_t>(lowest) + 1 : size;
    sparse = sparse || spanned > setBytes + kSparseFrom;
  }
  try {
    if (!sparse) EnsureMemoryFor(size);
  } catch (const OutOfMemoryError&) {
    return After(result.notes,
                 Refused(TooLargeReason(static_cast<std::uint64_t>(lowest), static_cast<std::uint64_t>(highest), size)));
  }
  ImageFacts& facts = result.facts;
  if (sparse) {
    // The runs the inputs set, each held once.
    std::vector<AddressRange> runs;
    for (const InputImage& part : parts) runs.insert(runs.end(), part.loaded.facts.data.begin(), part.loaded.facts.data.end());
    facts.segments = PackRanges(JoinRanges(std::move(runs)));
    facts.span = size;
  }
  const std::uint64_t held = sparse ? PackedSize(facts.segments) : size;
  try {
    if (sparse) EnsureMemoryFor(held);
    if (held > SIZE_MAX) throw std::bad_alloc();
    result.bytes.Reallocate(static_cast<std::size_t>(held));
  } catch (const std::exception&) {
    return result.FailAfterNotes({.file = only.name, .reason = "Out of memory."});
  }
  if (!sparse) std::memset(result.bytes.data(), fill, static_cast<std::size_t>(size));
  facts.address = static_cast<std::uint64_t>(lowest);
  auto into = [&](std::int64_t address) {
    return result.bytes.data() + HeldAt(facts, result.bytes.size(), static_cast<std::uint64_t>(address))->offset;
  };
  std::vector<AddressRange> data;
  const std::string* startFrom = nullptr;
  for (InputImage& part : parts) {
    ImageFacts& own = part.loaded.facts;
    std::uint64_t cropped = 0;
    for (const AddressRange& r : own.data) {
      const std::int64_t first = std::max<std::int64_t>(r.first, lowest);
      const std::int64_t last = std::min<std::int64_t>(r.last, highest);
      cropped += r.Size() - (first > last ? 0 : static_cast<std::uint64_t>(last - first + 1));
      if (first > last) continue;
      std::memcpy(into(first), part.At(static_cast<std::uint32_t>(first)), static_cast<std::size_t>(last - first + 1));
      data.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last)});
    }
    if (!facts.start && own.start) {
      facts.start = own.start;
      facts.segmentStart = own.segmentStart;
      startFrom = &part.name;
    } else if (own.start && *own.start != *facts.start) {
      // One image starts at one address: the first input's is kept.
      result.notes.lines.emplace_back(part.name + " starts at " + HexText(*own.start, 8) + ", " + *startFrom + " at " +
                                          HexText(*facts.start, 8) + ": the image keeps " + *startFrom + "'s.",
                                      Note::Log::Always);
    }
    if (cropped && window) {
      result.notes.lines.push_back(CroppedNote(part.name, cropped, *window));
      if (!own.inputs.empty()) own.inputs.front().cropped += cropped;
    }
    for (InputAccount& input : own.inputs) facts.inputs.push_back(std::move(input));
    // Each input's own image goes as soon as it is in.
    part.loaded.bytes = Bytes();
  }
  facts.data = JoinRanges(std::move(data));
  facts.fill = fill;
  facts.whole = window.has_value();
  return result;
}

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Addresses first to last, both included.
struct AddressRange {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint64_t Size() const { return std::uint64_t{last} - first + 1; }
  bool operator==(const AddressRange&) const = default;
};

// The ranges sorted by their first address, those that overlap or touch
// made one: ascending and apart, as ImageFacts::data keeps them.
std::vector<AddressRange> JoinRanges(std::vector<AddressRange> ranges);

// A run of a sparse image: addresses first to last, held in the image's
// bytes from `offset` on.
struct Segment {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint64_t offset = 0;
};

// A part of an input that -info lists: a section an ELF file's image took
// ("section"), one it left out ("bss", "dropped"), a UF2 file's family.
struct InputPart {
  std::string kind;
  std::string name;
  std::optional<AddressRange> range;  // moves with the input
  std::vector<std::string> more;      // fields after the range
};

// What one input gave to the image.
struct InputAccount {
  std::string name;
  std::string format;           // the row that read it, or "bin"
  std::uint64_t records = 0;    // data records read (0 for a raw file)
  // Where the load kept the ranges: the bytes of those records that the
  // image holds.
  std::uint64_t dataBytes = 0;
  // Bytes of its data that lay outside the address window and were left out.
  std::uint64_t cropped = 0;
  // The addresses it set, ascending, where the load kept the ranges.
  std::vector<AddressRange> data;
  std::vector<InputPart> parts = {};

  // The lowest and highest address it set; none where it set none.
  std::optional<AddressRange> Range() const {
    if (data.empty()) return std::nullopt;
    return AddressRange{data.front().first, data.back().last};
  }
};

// What a load knows of its image besides the bytes: where they lie, which
// of them the inputs set (the rest are gaps, filled), where the program
// starts, and each input's share. Merging, record writers and a memory map
// read these.
struct ImageFacts {
  std::uint64_t address = 0;        // of the first byte
  // Ascending, apart: the bytes inputs set (where the load was asked to
  // keep them; a raw file's always).
  std::vector<AddressRange> data;
  std::optional<std::uint32_t> start;  // from a start record, where one was read
  // An Intel HEX segment start (03) as it was read, CS:IP, where the start
  // came from one and was not moved: written back as it was.
  std::optional<std::uint32_t> segmentStart;
  std::vector<InputAccount> inputs;
  std::uint8_t fill = 0xFF;  // of the gaps
  // A window fixed the image: a record file holds all of it, gaps filled.
  bool whole = false;
  // The checksum the request named, once computed.
  struct Checksum {
    std::string name;      // as its table names it
    unsigned bytes = 0;    // its width
    std::uint32_t value = 0;
    std::optional<std::uint32_t> at;  // where it was written
  };
  std::optional<Checksum> checksum;
  // The values written into the image after the load (-put:), in order.
  struct Put {
    std::string given;  // the switch and its value as typed
    std::string kind;   // u32, u16-be, length, text ...
    std::uint32_t at = 0;
    std::uint32_t size = 0;
    std::string value;  // as the memory map shows it
  };
  std::vector<Put> puts;
  std::uint32_t pad = 0;  // the unit the runs were widened to; 0: none
  unsigned swap = 0;      // the group whose bytes were swapped; 0: none
  // The UF2 family the image is written for (-family:); none: not given.
  std::optional<std::uint32_t> family;
  // A sparse image, whose gaps are too large to hold: its bytes are only
  // these runs, ascending by address, and it spans `span` bytes from
  // `address`, the rest of them the fill byte. Empty: the bytes are the
  // whole image.
  std::vector<Segment> segments;
  std::uint64_t span = 0;
  bool Sparse() const { return !segments.empty(); }
};

// The image's size, held or not; `held` the bytes held.
inline std::uint64_t ImageSpan(const ImageFacts& facts, std::uint64_t held) { return facts.Sparse() ? facts.span : held; }

// Where the byte at `address` is held (its offset in the bytes) and how
// many bytes from it on are held in one piece; none for a gap of a sparse
// image or an address outside the image.
struct Held {
  std::uint64_t offset;
  std::uint64_t count;
};
std::optional<Held> HeldAt(const ImageFacts& facts, std::uint64_t held, std::uint64_t address);

// Segments for the ranges (ascending, apart), their bytes one after
// another from offset 0: a sparse image's layout.
std::vector<Segment> PackRanges(const std::vector<AddressRange>& ranges);
// The bytes such segments hold.
inline std::uint64_t PackedSize(const std::vector<Segment>& segments) {
  return segments.empty() ? 0 : segments.back().offset + (std::uint64_t{segments.back().last} - segments.back().first + 1);
}

// The runs of an image of `size` bytes that a record file holds and the
// image steps work on: the data the inputs set, or the whole image where a
// window fixed it (or no ranges were kept); none for an empty image.
std::vector<AddressRange> DataRuns(const ImageFacts& facts, std::uint64_t size);

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/Said.h"
#include "image/Bytes.h"
#include "image/ImageFacts.h"

// The steps between the load and the checksum, and after it, that change
// the image itself: runs widened to whole pages (-pad:), values written in
// (-put:), bytes swapped in groups (-swap:), the last word filled.

// One -put:, checked.
struct PutRequest {
  enum class Kind { Value, Length, Text };
  Kind kind = Kind::Value;
  unsigned bytes = 1;          // of a value or a length
  bool bigEndian = false;
  std::uint64_t value = 0;     // a value's
  std::optional<AddressRange> span;  // length:FIRST,LAST; none: the image's
  std::string text;            // text='s, without its NUL
  std::uint32_t at = 0;
  std::string given;           // the switch and its value as typed
  std::string KindName() const;
};

// Widens every run of data to multiples of `unit` bytes, its start down and
// its end up, with the fill byte; runs that then meet are one. The image
// grows at either end as needed, unless a window fixed it: then the window
// must lie on the unit. `what` names the step in messages. Returns the
// count of fill bytes the runs gained.
std::uint64_t WidenRuns(Bytes& bytes, ImageFacts& facts, std::uint32_t unit, const Said& what);

// Writes the put's bytes at its address, growing the image to hold them as
// a checksum grows it; bytes an input (or an earlier put) set differently
// are refused unless the later wins.
void ApplyPut(Bytes& bytes, ImageFacts& facts, const PutRequest& put, bool laterWins);

// Reverses the bytes of each group of `group` within each run, which must
// start and end on the group.
void SwapGroups(Bytes& bytes, ImageFacts& facts, unsigned group);

// Fills the image up to whole words of `width` bytes; returns the count of
// fill bytes added.
std::uint64_t FillLastWord(Bytes& bytes, const ImageFacts& facts, unsigned width);

// The bytes the inputs and the puts set, ascending and apart: the data
// without the fill a -pad: or a word added around it.
std::vector<AddressRange> SetRanges(const ImageFacts& facts);

// The name of whichever input or put set the byte at `address` last: "an
// input" where none is known.
std::string OwnerOf(const ImageFacts& facts, std::uint32_t address);

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image/ImageFacts.h"
#include "records/formats/Format.h"
#include "records/formats/FormatRows.h"

// Addresses FIRST to LAST, both included.
using AddressWindow = AddressRange;

// The gaps an image may hold beyond its data before a command that can do
// without them leaves them out.
inline constexpr std::uint64_t kSparseFrom = std::uint64_t{32} << 20;

// How the record commands read their input and shape the image.
struct ImageOptions {
  const FormatRow* format = &kMhxFormat;
  // The formats a reader may name where a file holds another's records.
  FormatList formats;
  bool verify = false;           // check record lengths and checksums
  std::uint8_t fill = 0xFF;      // the byte of every address no record sets
  std::optional<AddressWindow> window;
  // Keep the ranges the records set (ImageFacts::data). Off for the
  // commands that do not read them: a file of records apart from one
  // another takes an entry for each.
  bool dataRanges = false;
  // The window as the command gave it, for messages, where `window` is
  // that window in a moved input's own addresses.
  std::optional<AddressWindow> givenWindow;
  // An ELF input's sections by name (* and ? match any text and any one
  // character): where `keepSections` names any, only those are read; none
  // that `dropSections` names.
  std::vector<std::string> keepSections;
  std::vector<std::string> dropSections;
  // The command reads an image whose gaps are not held (ImageFacts::
  // segments) where holding them would take more than the data and
  // kSparseFrom.
  bool sparse = false;
  // The last address a step after the load writes (a checksum's), which
  // the image will then reach: counted when deciding the above.
  std::optional<std::uint32_t> reach;
  // A UF2 input's blocks of this family only; none: the file must hold one.
  std::optional<std::uint32_t> family;
};

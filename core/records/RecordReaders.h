#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "records/ImageBuilder.h"
#include "records/ImageOptions.h"
#include "records/LineReader.h"

// What one pass over a record file met, besides its records.
struct ScanResult {
  // A record the format cannot read (an unknown Intel HEX type): the load
  // fails with this line, the reading stopped there.
  std::optional<std::string> failure;
  std::uint64_t failureLine = 0;
  // The first fault in the records' data, kept until the extent is known:
  // the image is refused for no data or its size first, as a file read
  // once for its extent and once for its bytes would be.
  enum class Late { None, BadField, BadRecord } late = Late::None;
  std::string lateMessage;  // the field's conversion error, or what is wrong with the record
  std::uint64_t lateLine = 0;
  // Lines the S1/S2 rule does not read that another format would: S3
  // records, and Intel HEX records.
  std::uint64_t skippedS3 = 0;
  std::uint64_t intelHexLines = 0;
};

// Reads every record of the input into the builder, in the format the
// options name. A count or address field that is no number throws the
// integer rule's ConversionError at once, its place the line's number.
ScanResult ReadRecords(LineReader& reader, const ImageOptions& options, ImageBuilder& builder);

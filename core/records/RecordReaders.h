#pragma once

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
  // The first fault in the records' data, kept until the extent is known:
  // the image is refused for no data or its size first, as a file read
  // once for its extent and once for its bytes would be.
  enum class Late { None, BadField, BadRecord } late = Late::None;
  std::string lateMessage;  // the field's conversion error, or the line naming the record
};

// Reads every record of the input into the builder, in the format the
// options name. A count or address field that is no number throws the
// integer rule's ConversionError at once.
ScanResult ReadRecords(LineReader& reader, const ImageOptions& options, ImageBuilder& builder);

#pragma once

#include "records/formats/Format.h"

// The formats this program reads, one file each; Formats.cpp lists them.
extern const FormatRow kMhxFormat;   // S1 and S2; records without data count for the extent
extern const FormatRow kSrecFormat;  // S1, S2 and S3
extern const FormatRow kIhexFormat;  // Intel HEX
extern const FormatRow kElfFormat;    // ELF sections, at their load addresses
extern const FormatRow kUf2Format;    // UF2 blocks

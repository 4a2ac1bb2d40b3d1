#pragma once

#include "records/ImageBuilder.h"
#include "records/ImageOptions.h"
#include "records/LineReader.h"
#include "records/formats/Format.h"

// Reads every record of the input into the builder, in the format the
// options name (its reader made for this one pass).
ScanResult ReadRecords(LineReader& reader, const ImageOptions& options, ImageBuilder& builder);

/*
 * Computes the runs of data within the span the image covers.
 */
#include "base/Text.h"
#include "writers/ImageWriter.h"

std::vector<AddressRange> WrittenRanges(const RenderInput& input) { return DataRuns(input.facts, ImageSpan(input.facts, input.bytes.size())); }

/*
 * Runs the chosen format's reader once over the input.
 */
#include "records/RecordReaders.h"

ScanResult ReadRecords(LineReader& reader, const ImageOptions& options, ImageBuilder& builder) {
  return options.format->make(options, *options.format)->Read(reader, builder);
}

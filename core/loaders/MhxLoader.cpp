#include <string>
#include <utility>

#include "base/Errors.h"
#include "base/Text.h"
#include "loaders/InputFile.h"
#include "loaders/Loaders.h"
#include "memory/MemoryGuard.h"
#include "platform/System.h"
#include "records/ImageBuilder.h"
#include "records/RecordReaders.h"

namespace {

constexpr std::string_view kErrorLine = "Error while Load-MHX-File";

// The line after the error line when the image would take more memory
// than the guard allows.
std::string TooLargeLine(const ImageBuilder& builder) {
  return "The data from " + HexText(builder.First(), 8) + " to " + HexText(builder.Last(), 8) + " spans " +
         std::to_string(builder.Size()) + " bytes, more than the memory allows; -range:FIRST,LAST takes a part.";
}

bool Fail(State& state, std::string_view reason = {}) {
  state.OutputLines->Add(kErrorLine);
  if (!reason.empty()) state.OutputLines->Add(reason);
  return false;
}

}  // namespace

bool LoadMhxFile(State& state, const std::string& fileName) {
  const ImageOptions options = ParseRecordSettings(state.Records);
  if (!sys::IsExistingFile(fileName)) return Fail(state);
  ImageBuilder builder(options);
  ScanResult scan;
  {
    // One pass: pipes and devices read like files.
    InputFile file(fileName);
    builder.Expect(file.Size());
    std::uint64_t read = 0;
    LineReader reader(
        [&file, &read](char* buffer, std::size_t n) {
          const std::size_t got = file.Read(buffer, n);
          // An input that never ends (a device, a pipe that is never
          // closed) stops where holding it would outgrow the memory guard,
          // as a file read twice would have had to.
          if (!file.IsRegular() && (read + got) / kSmallResult != read / kSmallResult) EnsureMemoryFor(read + got);
          read += got;
          return got;
        },
        file.Size());
    scan = ReadRecords(reader, options, builder);
  }
  if (scan.failure) return Fail(state, *scan.failure);
  // The image is refused for its extent before the data's faults count.
  const ImageBuilder::Outcome extent = builder.Extent();
  if (extent == ImageBuilder::Outcome::NoData) return Fail(state);
  if (extent == ImageBuilder::Outcome::TooLarge) return Fail(state, TooLargeLine(builder));
  if (scan.late == ScanResult::Late::BadField) throw ConversionError(scan.lateMessage);
  if (scan.late == ScanResult::Late::BadRecord) return Fail(state, scan.lateMessage);
  PageBuffer image;
  std::uint64_t size = 0;
  if (builder.Build(image, size) != ImageBuilder::Outcome::Built) return Fail(state);
  state.ByteImage.Adopt(std::move(image), static_cast<std::size_t>(size));
  state.ImageAddress = builder.First();
  return true;
}

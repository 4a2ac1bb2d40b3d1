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
// A file this large is read ahead on a second thread; below, the thread
// costs more than it saves.
constexpr std::uint64_t kReadAheadFrom = 4 << 20;

// The line after the error line when the image would take more memory
// than the guard allows.
std::string TooLargeLine(const ImageBuilder& builder) {
  return "The data from " + HexText(builder.First(), 8) + " to " + HexText(builder.Last(), 8) + " spans " +
         std::to_string(builder.Size()) + " bytes, more than the memory allows; -range:FIRST,LAST takes a part.";
}

bool Fail(State& state) {
  state.OutputLines->Add(kErrorLine);
  return false;
}

// The error line and its reason: in the log as it always was ("Line 5:
// ..." where a record is at fault), on a console naming the file and line.
bool Fail(State& state, const std::string& fileName, std::uint64_t line, const std::string& reason) {
  state.OutputLines->Add(kErrorLine);
  std::string logged = line ? "Line " + std::to_string(line) + ": " : std::string();
  logged += reason;
  state.OutputLines->Add(logged);
  state.Notes.replacedLines = 1;
  std::string placed = fileName;
  if (line) placed += ':' + std::to_string(line);
  placed += ": ";
  placed += reason;
  // The reason first, then what the file left unread.
  state.Notes.lines.insert(state.Notes.lines.begin(), std::move(placed));
  return false;
}

std::string Counted(std::uint64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// What the S1/S2 rule left unread that another format reads.
void NoteUnread(State& state, const std::string& fileName, const ScanResult& scan, bool noData) {
  if (scan.skippedS3)
    state.Notes.lines.push_back(fileName + ": " + Counted(scan.skippedS3, "S3 record", "S3 records") +
                                " skipped; -input:srec reads " + (scan.skippedS3 == 1 ? "it." : "them."));
  else if (noData && scan.intelHexLines)
    state.Notes.lines.push_back(fileName + ": no S1 or S2 records; the file is Intel HEX: -input:ihex reads it.");
}

}  // namespace

bool LoadMhxFile(State& state, const std::string& fileName) {
  const ImageOptions options = ParseRecordSettings(state.Records);
  if (!sys::IsExistingFile(fileName)) {
    state.Notes.lines.push_back(MissingInputNote(fileName));
    return Fail(state);
  }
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
        file.Size(), file.IsRegular() && file.Size() >= kReadAheadFrom);
    try {
      scan = ReadRecords(reader, options, builder);
    } catch (ConversionError& e) {
      e.SetPlace(fileName + ":" + e.Place());
      throw;
    }
  }
  if (scan.failure) return Fail(state, fileName, scan.failureLine, *scan.failure);
  // The image is refused for its extent before the data's faults count.
  const ImageBuilder::Outcome extent = builder.Extent();
  NoteUnread(state, fileName, scan, extent == ImageBuilder::Outcome::NoData);
  if (extent == ImageBuilder::Outcome::NoData) return Fail(state);
  if (extent == ImageBuilder::Outcome::TooLarge) return Fail(state, fileName, 0, TooLargeLine(builder));
  if (scan.late == ScanResult::Late::BadField) {
    ConversionError error(scan.lateMessage);
    error.SetPlace(fileName + ":" + std::to_string(scan.lateLine));
    throw error;
  }
  if (scan.late == ScanResult::Late::BadRecord) return Fail(state, fileName, scan.lateLine, scan.lateMessage);
  PageBuffer image;
  std::uint64_t size = 0;
  if (builder.Build(image, size) != ImageBuilder::Outcome::Built) {
    state.Notes.lines.push_back(fileName + ": Out of memory.");
    return Fail(state);
  }
  state.ByteImage.Adopt(std::move(image), static_cast<std::size_t>(size));
  state.ImageAddress = builder.First();
  return true;
}

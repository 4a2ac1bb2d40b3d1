#include <string>
#include <utility>

#include "base/Errors.h"
#include "base/Text.h"
#include "loaders/InputFile.h"
#include "loaders/Loaders.h"
#include "memory/MemoryGuard.h"
#include "platform/System.h"
#include "records/ImageBuilder.h"
#include "records/LineReader.h"
#include "records/formats/Format.h"

namespace {

// A file this large is read ahead on a second thread; below, the thread
// costs more than it saves.
constexpr std::uint64_t kReadAheadFrom = 4 << 20;

}  // namespace

Said TooLargeReason(std::uint64_t first, std::uint64_t last, std::uint64_t size) {
  return "The data from " + HexText(first, 8) + " to " + HexText(last, 8) + " spans " + std::to_string(size) +
         " bytes, more than the memory allows; " + Field::Range + "FIRST,LAST takes a part.";
}

// Data that -range: leaves out is said: a checksum over the rest would make
// a cut image look whole.
Note CroppedNote(const std::string& fileName, std::uint64_t bytes, const AddressWindow& window) {
  return Note(fileName + ": " + std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes") + " of its data outside " +
                  Field::Range + HexText(window.first, 8) + "," + HexText(window.last, 8) + " left out.",
              Note::Log::Always);
}

namespace {

// The reason under the error line, as the log always gave it ("Line 5:
// ..." where a record is at fault): before what the file left unread.
Loaded Fail(Loaded& result, const std::string& fileName, std::uint64_t line, Said reason) {
  result.failure = Failure{.file = fileName, .line = line, .reason = std::move(reason), .amongLines = true};
  return std::move(result);
}

}  // namespace

Loaded LoadMhxFile(const std::string& fileName, const ImageOptions& options) {
  Loaded result;
  if (!sys::IsExistingFile(fileName)) return result.FailAfterNotes(MissingInput(fileName));
  ImageBuilder builder(options);
  const std::unique_ptr<FormatReader> format = options.format->make(options, *options.format);
  ScanResult scan;
  if (format->ReadsBytes()) {
    // A binary format's structures point anywhere in the file: it is held
    // whole, as far as the memory guard allows.
    InputFile file(fileName);
    PageBuffer bytes;
    std::size_t size = 0;
    try {
      if (file.IsRegular()) {
        EnsureMemoryFor(file.Size());
        if (file.Size() > SIZE_MAX) throw OutOfMemoryError();
        bytes.Reserve(static_cast<std::size_t>(file.Size()));
      }
      size = ReadToEnd(file, bytes);
    } catch (const OutOfMemoryError&) {
      throw InputTooLarge(fileName);
    } catch (const std::bad_alloc&) {
      throw InputTooLarge(fileName);
    }
    scan = format->ReadBytes({reinterpret_cast<const std::uint8_t*>(bytes.Data()), size}, builder);
  } else {
    // One pass: pipes and devices read like files.
    InputFile file(fileName);
    builder.Expect(file.Size());
    std::uint64_t read = 0;
    LineReader reader(
        [&file, &read, &fileName](char* buffer, std::size_t n) {
          const std::size_t got = file.Read(buffer, n);
          // An input that never ends (a device, a pipe that is never
          // closed) stops where holding it would outgrow the memory guard,
          // as a file read twice would have had to.
          if (!file.IsRegular() && (read + got) / kSmallResult != read / kSmallResult) {
            try {
              EnsureMemoryFor(read + got);
            } catch (const OutOfMemoryError&) {
              throw InputTooLarge(fileName);
            }
          }
          read += got;
          return got;
        },
        file.Size(), file.IsRegular() && file.Size() >= kReadAheadFrom);
    try {
      scan = format->Read(reader, builder);
    } catch (ConversionError& e) {
      e.SetFile(fileName);
      throw;
    }
  }
  for (ScanResult::Note& note : scan.notes)
    result.notes.lines.emplace_back((note.line ? std::string(fileName).append(1, ':').append(std::to_string(note.line)) : fileName) + ": " + note.text,
                                    note.log ? Note::Log::Always : Note::Log::Never);
  if (scan.failure) return Fail(result, fileName, scan.failureLine, *scan.failure);
  // The image is refused for its extent before the data's faults count.
  const ImageBuilder::Outcome extent = builder.Extent();
  // What the format left unread that another reads.
  if (Said note = format->UnreadNote(extent == ImageBuilder::Outcome::NoData, fileName); !note.empty())
    result.notes.lines.push_back(std::move(note));
  if (extent == ImageBuilder::Outcome::NoData) {
    // The file is named, whatever else was said of it; a record that did not
    // read is why.
    bool named = false;
    for (const Note& note : result.notes.lines) named = named || note.log != Note::Log::Never;
    if (scan.late != ScanResult::Late::None)
      return result.FailAfterNotes({.file = fileName, .line = scan.lateLine, .reason = scan.lateMessage});
    // (Without a reason where the notes already say it.)
    return result.FailAfterNotes({.file = fileName, .reason = named ? "" : "no data."});
  }
  // A command that can do without the gaps leaves out those it could not
  // hold, or that would take far more than the data.
  const std::uint64_t spanned =
      options.reach && *options.reach > builder.Last() ? *options.reach - builder.First() + 1 : builder.Size();
  const bool sparse = options.sparse && options.dataRanges && !options.window && builder.HasRuns() &&
                      (extent == ImageBuilder::Outcome::TooLarge || spanned > builder.Kept() + kSparseFrom);
  if (extent == ImageBuilder::Outcome::TooLarge && !sparse) {
    Loaded refused = Fail(result, fileName, 0, TooLargeReason(builder.First(), builder.Last(), builder.Size()));
    refused.failure->tooLarge = true;
    return refused;
  }
  if (scan.late == ScanResult::Late::BadField) {
    ConversionError error(scan.lateMessage);
    error.SetFile(fileName);
    error.SetLine(scan.lateLine);
    throw error;
  }
  if (scan.late == ScanResult::Late::BadRecord) return Fail(result, fileName, scan.lateLine, scan.lateMessage);
  PageBuffer image;
  std::uint64_t size = 0;
  std::vector<Segment> segments;
  if ((sparse ? builder.BuildSparse(image, size, segments) : builder.Build(image, size)) != ImageBuilder::Outcome::Built) {
    return result.FailAfterNotes({.file = fileName, .reason = "Out of memory."});
  }
  result.bytes.Adopt(std::move(image), static_cast<std::size_t>(size));
  ImageFacts& facts = result.facts;
  facts.address = builder.First();
  facts.data = builder.DataRanges();
  facts.start = scan.start;
  facts.segmentStart = scan.segmentStart;
  facts.fill = options.fill;
  facts.whole = options.window.has_value();
  if (sparse) {
    facts.segments = std::move(segments);
    facts.span = builder.Size();
  }
  InputAccount input{fileName, std::string(options.format->name), builder.Records(), 0, builder.Cropped(), {}, {}};
  input.parts = std::move(scan.parts);
  if (input.cropped)
    result.notes.lines.push_back(CroppedNote(fileName, input.cropped, options.givenWindow.value_or(*options.window)));
  for (const AddressRange& r : facts.data) input.dataBytes += r.Size();
  input.data = facts.data;
  facts.inputs.push_back(std::move(input));
  return result;
}

const Source kRecordSource{"mhx", true, LoadImage, "Error while Load-MHX-File"};

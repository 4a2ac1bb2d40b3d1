#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "image/Bytes.h"
#include "image/ImageFacts.h"
#include "records/ImageOptions.h"

// One line of a command's account, and where a window's log shows it.
struct Note {
  enum class Log {
    OnFailure,  // why a command failed, or what it guessed: shown when it failed
    Always,     // what a user must hear of (bytes cropped, a start address dropped)
    Never,      // the default reading's own account, which its window never gave
    Logged,     // a failure the log's own lines give already ("Line 5: ...")
  };
  Note(std::string line, Log shown = Log::OnFailure) : text(std::move(line)), log(shown) {}
  std::string text;
  Log log;
};

// What a console says on standard error beside a command's lines, each line
// naming its file, compilers' way ("boot.hex:5: ..."): why a load failed,
// or what it left unread. The window's log keeps the lines it always had,
// and shows these below them as each note's Log says.
struct Diagnostics {
  // The last lines of OutputLines that `lines` stand for on a console (a
  // reason line "Line 5: ..." given there with its file): left out when
  // the console prints the failure.
  std::size_t replacedLines = 0;
  std::vector<Note> lines;
  // What a window's log area shows below the command's lines, never in
  // OutputLines (which a command stores): after a failed load, the reasons
  // the log's own lines do not give.
  std::vector<std::string> logLines;

  void Clear() {
    replacedLines = 0;
    lines.clear();
    logLines.clear();
  }
  // The texts of `lines`.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Note& note : lines) texts.push_back(note.text);
    return texts;
  }
  // What a window's log shows below the command's lines, by the outcome.
  void MakeLogLines(bool failed) {
    logLines.clear();
    for (const Note& note : lines)
      if (note.log == Note::Log::Always || (failed && note.log == Note::Log::OnFailure)) logLines.push_back(note.text);
  }
};

// The load stage's result: the image and what is known of it, or the
// failure lines the log shows; the notes for a console in either case.
struct Loaded {
  bool ok = false;
  Bytes bytes;
  ImageFacts facts;
  std::vector<std::string> lines;
  Diagnostics notes;
  bool tooLarge = false;  // refused for the memory its extent would take
};

// Why an image is refused whose data from `first` to `last` would span
// `size` bytes, more than the memory allows: the line after the error line.
std::string TooLargeReason(std::uint64_t first, std::uint64_t last, std::uint64_t size);

// The note for data a window left out of an input's image.
Note CroppedNote(const std::string& fileName, std::uint64_t bytes, const AddressWindow& window);

// Loaders. An expected failure (missing file, no data, not enough memory
// for the image) is a result with its error line; other file errors throw
// InOutError, a bad S-record field ConversionError.

// The file's bytes, from address 0. Fails with "Error while Load-Bin-File".
Loaded LoadBinFile(const std::string& fileName);

// The image of the file's records, in the format the options name (the
// S1 and S2 records by default), gaps filled with the fill byte (0xFF), its
// first byte at the lowest address or the window's first. Fails with
// "Error while Load-MHX-File", and for a refused image or a bad record one
// more line that says why.
Loaded LoadMhxFile(const std::string& fileName, const ImageOptions& options);

// One input of a record command: its file, its format (null: raw bytes),
// and how far its addresses move (a raw file's lie from 0).
struct NamedInput {
  std::string name;
  const FormatRow* format = nullptr;
  std::int64_t move = 0;
};

// What a command loads: -file:'s input, then -merge:'s, in order, into one
// image shaped by the record options (their format is ignored: each input
// names its own).
struct LoadRequest {
  std::vector<NamedInput> inputs;
  ImageOptions records;
  // Where two inputs set one address to different bytes, the later wins
  // rather than the load failing.
  bool laterWins = false;
};

// The image of several inputs: each read on its own (a record file as
// LoadMhxFile reads it, without the window), moved, checked against the
// ones before for bytes that differ, then put together, gaps filled,
// cropped or widened to the window. One record file that is not moved is
// read as LoadMhxFile reads it.
Loaded LoadImage(const LoadRequest& request);

// Where a command's image comes from: a loader, and whether the record
// switches shape it.
struct Source {
  // As a command's switch names it (-bin2c, -mhx2c).
  std::string_view name;
  bool readsRecords;
  Loaded (*load)(const LoadRequest& request);
};
extern const Source kBinarySource;  // a raw file
extern const Source kRecordSource;  // a record file in the format -input: names

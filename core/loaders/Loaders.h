#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Failure.h"
#include "base/Said.h"
#include "image/Bytes.h"
#include "image/ImageFacts.h"
#include "records/ImageOptions.h"

// One line of a command's account, and where a window's log shows it.
struct Note {
  enum class Log {
    OnFailure,  // why a command failed, or what it guessed: shown when it failed
    Always,     // what a user must hear of (bytes cropped, a start address dropped)
    Never,      // the default reading's own account, which its window never gave
  };
  Note(Said line, Log shown = Log::OnFailure) : text(std::move(line)), log(shown) {}
  Note(std::string line, Log shown = Log::OnFailure) : text(std::move(line)), log(shown) {}
  Note(const char* line, Log shown = Log::OnFailure) : text(line), log(shown) {}
  Said text;  // its fields named by the session before anyone shows it
  Log log;
};

// What a console says on standard error beside a command's lines, each line
// naming its file, compilers' way ("boot.hex:5: ..."): what a load left
// unread, guessed or dropped. The window's log keeps the lines it always
// had, and shows these below them as each note's Log says.
struct Diagnostics {
  std::vector<Note> lines;
  // What a window's log area shows below the command's lines, never in
  // OutputLines (which a command stores): after a failed load, the reasons
  // the log's own lines do not give.
  std::vector<std::string> logLines;

  void Clear() {
    lines.clear();
    logLines.clear();
  }
  // The texts of `lines`.
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const Note& note : lines) texts.push_back(note.text.Plain());
    return texts;
  }
  // Each note's fields named.
  template <class Name>
  void NameFields(Name name) {
    for (Note& note : lines)
      if (note.text.NamesFields()) note.text = note.text.Named(name);
  }
  // The notes' texts, a failed load's reason where it stood among them,
  // naming its file and line ("boot.hex:5: ..."): what a console says.
  std::vector<std::string> Account(const Failure* failed) const {
    std::vector<std::string> texts;
    const std::size_t after = failed ? std::min(failed->after, lines.size()) : lines.size();
    for (std::size_t i = 0; i < after; ++i) texts.push_back(lines[i].text.Plain());
    if (failed && !failed->reason.empty()) texts.push_back(failed->Placed());
    for (std::size_t i = after; i < lines.size(); ++i) texts.push_back(lines[i].text.Plain());
    return texts;
  }
  // What a window's log shows below the command's lines, by the outcome:
  // a failed load's reason where it stood among the notes, unless the
  // command's lines give it.
  void MakeLogLines(const Failure* failed) {
    logLines.clear();
    const std::size_t after = failed ? std::min(failed->after, lines.size()) : 0;
    for (std::size_t i = 0; i <= lines.size(); ++i) {
      if (failed && i == after && !failed->amongLines && !failed->reason.empty()) logLines.push_back(failed->Placed());
      if (i == lines.size()) break;
      const Note& note = lines[i];
      if (note.log == Note::Log::Always || (failed && note.log == Note::Log::OnFailure))
        logLines.push_back(note.text.Plain());
    }
  }
};

// The load stage's result: the image and what is known of it, or why there
// is none; the notes in either case.
struct Loaded {
  std::optional<Failure> failure;  // none: the image
  Bytes bytes;
  ImageFacts facts;
  Diagnostics notes;

  // Fails with a reason said after the notes said so far.
  Loaded&& FailAfterNotes(Failure why) {
    why.after = notes.lines.size();
    failure = std::move(why);
    return std::move(*this);
  }
};

// Why an image is refused whose data from `first` to `last` would span
// `size` bytes, more than the memory allows: the line after the error line.
Said TooLargeReason(std::uint64_t first, std::uint64_t last, std::uint64_t size);

// The note for data a window left out of an input's image.
Note CroppedNote(const std::string& fileName, std::uint64_t bytes, const AddressWindow& window);

// Loaders. An expected failure (missing file, no data, not enough memory
// for the image) is a result with its failure; other file errors throw
// InOutError, a bad S-record field ConversionError.

// The file's bytes, from address 0.
Loaded LoadBinFile(const std::string& fileName);

// The image of the file's records, in the format the options name (the
// S1 and S2 records by default), gaps filled with the fill byte (0xFF), its
// first byte at the lowest address or the window's first. A refused image
// or a bad record's failure is said among the command's lines.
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
  // The line a window's log gives when its load fails.
  std::string_view failureLine;
};
extern const Source kBinarySource;  // a raw file
extern const Source kRecordSource;  // a record file in the format -input: names

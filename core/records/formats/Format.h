#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Said.h"
#include "image/ImageFacts.h"

class ImageBuilder;
class LineReader;
struct ImageOptions;

// What one pass over an input met, besides its records.
struct ScanResult {
  // A record the format cannot read (an unknown Intel HEX type): the load
  // fails with this line, the reading stopped there.
  std::optional<Said> failure;
  std::uint64_t failureLine = 0;
  // The first fault in the records' data, kept until the extent is known:
  // the image is refused for no data or its size first, as a file read
  // once for its extent and once for its bytes would be.
  enum class Late { None, BadField, BadRecord } late = Late::None;
  std::string lateMessage;  // the field's conversion error, or what is wrong with the record
  std::uint64_t lateLine = 0;
  // The start address of a start record (S7 to S9, Intel HEX 03 and 05).
  std::optional<std::uint32_t> start;
  std::optional<std::uint32_t> segmentStart;  // CS:IP where the start came from an Intel HEX 03
  // What the pass read past or guessed that the user should hear of, each
  // at its first line ("text after the record's checksum ignored on 3
  // lines"); `log`: a window's log shows it too.
  struct Note {
    std::uint64_t line = 0;
    Said text;
    bool log = true;
  };
  std::vector<Note> notes;
  // What -info lists of the file's own parts (an ELF file's sections, a
  // UF2 file's families).
  std::vector<InputPart> parts;
};

// One input format's reader: fed the input, it gives every record (address,
// bytes, line) to the image builder, the one sink, and keeps what it needs
// between records (a running base address, counts of what it skipped).
class FormatReader {
 public:
  virtual ~FormatReader() = default;
  // Reads every record. A count or address field that is no number throws
  // the integer rule's ConversionError at once, its place the line's number.
  virtual ScanResult Read(LineReader& input, ImageBuilder& sink) = 0;
  // A format of binary structures (ReadsBytes) reads the file's bytes at
  // once instead.
  virtual bool ReadsBytes() const { return false; }
  virtual ScanResult ReadBytes(std::span<const std::uint8_t> file, ImageBuilder& sink) {
    (void)file;
    (void)sink;
    return {};
  }
  // What the format left unread that another one reads, for a console, as
  // a line naming the file ("mix.s19: 1 S3 record skipped; -input:srec reads
  // it."); `noData` when the image got no address. Empty: nothing to say.
  virtual Said UnreadNote(bool noData, std::string_view fileName) const {
    (void)noData;
    (void)fileName;
    return {};
  }
};

// A format of binary structures (ELF, UF2), read from the whole file at
// once. Scan throws Fault at the first thing wrong: the load fails with its
// reason, which names no line.
class BinaryFormat : public FormatReader {
 public:
  struct Fault {
    Said reason;
  };
  ScanResult Read(LineReader&, ImageBuilder&) final { return {}; }
  bool ReadsBytes() const final { return true; }
  ScanResult ReadBytes(std::span<const std::uint8_t> file, ImageBuilder& sink) final {
    ScanResult result;
    try {
      Scan(file, sink, result);
    } catch (const Fault& fault) {
      result.failure = fault.reason;
    }
    return result;
  }

 protected:
  virtual void Scan(std::span<const std::uint8_t> file, ImageBuilder& sink, ScanResult& result) const = 0;
};

// A format's row: its name for -input:, its words in the help line, and
// the rules the image builder reads.
struct FormatRow {
  std::string_view name = {};     // as -input: takes it, lower case
  std::string_view helpText = {}; // its part of -input:'s help line
  // The S-record types whose records carry data (bit k: Sk); 0 for others.
  unsigned dataRecordTypes = 0;
  // A record without data still counts for the image's extent.
  bool recordsWithoutDataCount = false;
  // The character its records begin with, so that a reader of another
  // format can say which one a skipped line belongs to.
  char recordMark = 0;
  std::unique_ptr<FormatReader> (*make)(const ImageOptions& options, const FormatRow& row) = nullptr;
  // Lines read as the record tools read them: a CR alone ends a line, and a
  // record after blanks is read. The default reading keeps its own rule (a
  // lone CR joins two lines; a line must begin with its record).
  bool toolLines = false;
  // What its records are called in a message ("Intel HEX records").
  std::string_view recordsName = {};
  // The endings of the names its files go by, blank-separated (".hex .ihx"),
  // for a -merge: value that names no format.
  std::string_view extensions = {};
};

// A list of formats (a catalogue's, the default first, in the order the
// help line names them), and what is looked up in it.
struct FormatList {
  std::span<const FormatRow* const> rows;
  // The row whose name is `name` (any case); null for none.
  const FormatRow* Find(std::string_view name) const;
  // The first row that reads S-record type k as data; the first whose
  // records begin with `mark`; null for none.
  const FormatRow* ReadingSrecType(unsigned k) const;
  const FormatRow* MarkedBy(char mark) const;
  // The format a file's name ending says (any case); null for none.
  const FormatRow* OfName(std::string_view fileName) const;
  // The format whose record a line begins, of the formats that could read
  // it the one that reads most; null for none. A hint only: nothing reads
  // a file by it.
  const FormatRow* OfLine(std::string_view line) const;
};

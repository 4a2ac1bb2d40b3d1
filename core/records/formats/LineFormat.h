#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "records/HexFields.h"
#include "records/ImageBuilder.h"
#include "records/ImageOptions.h"
#include "records/LineReader.h"
#include "records/formats/Format.h"

// One line as a line format's reader sees it.
struct ParsedLine {
  enum Kind {
    Skip,       // no record of the format
    Data,       // n bytes at address
    Base,       // the new base address of the records after it
    End,        // nothing after it is read
    BadType,    // message names it
    BadField,   // a data field that is no number: message is its error
    BadRecord,  // -verify: message names what is wrong
  } kind = Skip;
  Kind record = Skip;  // Data, Base or End: what the line is, faults aside
  std::uint64_t address = 0;
  std::size_t n = 0;
  std::string message;
  bool hasStart = false;  // a start record whose address reads
  std::uint32_t start = 0;
  std::optional<std::uint32_t> segmentStart;  // an Intel HEX 03's CS:IP as read
  // The characters the record takes by its count; 0 where it is not known.
  std::size_t length = 0;
};

// The formats of text records, a record a line: the loop over the lines is
// here, once; a format gives how one line reads and how its usual lines are
// taken the short way.
class LineFormat : public FormatReader {
 public:
  LineFormat(const ImageOptions& options, const FormatRow& row) : options_(options), row_(row) {}
  ScanResult Read(LineReader& input, ImageBuilder& sink) final;
  // Where the file held no data: which format its first record is of, where
  // that is another's.
  Said UnreadNote(bool noData, std::string_view fileName) const override;

 protected:
  // One line, `length` its whole length; `data` null: the header only (the
  // bytes after a fault are not read).
  virtual ParsedLine Parse(std::string_view line, std::size_t length, std::uint8_t* data) = 0;
  // Takes the plain data lines at the front of the text read ahead, their
  // addresses above `base`, and leaves the rest to Parse.
  virtual void TakePlain(LineReader& input, std::uint64_t base, ImageBuilder& sink) = 0;
  // A line that is no record of the format, to say what another reads.
  virtual void Skipped(std::string_view line) { (void)line; }

  const ImageOptions& options_;
  const FormatRow& row_;

 private:
  // What the lines held beside their records, said once a file.
  struct Count {
    std::uint64_t first = 0;  // the first line's number
    std::uint64_t lines = 0;
    void Add(std::uint64_t line) {
      if (lines++ == 0) first = line;
    }
  };
  void AddNotes(ScanResult& result) const;
  Count trailing_;  // text after a record's checksum
  Count noChecksum_;  // a record without its checksum
  Count blanks_;    // blanks before a record
  std::string firstSkipped_;  // the start of the first line that was no record
};

// Helpers the line formats share.
namespace lines {

std::string LengthFault(const char* field, unsigned count, std::size_t length);
std::string ChecksumFault(unsigned found, unsigned expected);
// A line that ends before a field of the record: "the line ends inside the
// address field."
std::string CutFault(const char* field);
// Reads n data bytes from column `col`, fast where all are whole digits. A
// bad or missing field gives BadField.
bool ReadData(std::string_view line, std::size_t col, std::size_t n, std::uint8_t* out, ParsedLine& p);
// The checksum field at `col`, for -verify; BadField when it is no number.
bool ReadChecksum(std::string_view line, std::size_t col, unsigned& value, ParsedLine& p);
// Where the next line starts after a record of `length` characters at p:
// past its LF or CR LF, when its checksum digits are digits (so that no
// line break hides in the record); 0 where it is no plain line, or runs past
// the text read ahead. Inline, as the short ways call it for every line.
inline std::size_t PlainLineEnd(const char* p, const char* end, std::size_t length) {
  if (static_cast<std::size_t>(end - p) <= length + 1 || hex::Pair(p + length - 2) > 0xFF) return 0;
  if (p[length] == '\n') return length + 1;
  if (p[length] == '\r' && p[length + 1] == '\n') return length + 2;
  return 0;
}

// A plain record's n data bytes, straight into the image where it
// continues it; false (nothing kept) where a digit is bad.
inline bool PutPlainRecord(ImageBuilder& builder, std::uint64_t address, const char* digits, std::size_t n) {
  if (std::uint8_t* at = builder.Room(address, n)) {
    if (!hex::Decode(digits, n, at)) return false;
    builder.Took(address, n);
    return true;
  }
  std::uint8_t bytes[256];
  if (!hex::Decode(digits, n, bytes)) return false;
  builder.Add(address, bytes, n);
  return true;
}

}  // namespace lines

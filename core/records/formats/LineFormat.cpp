#include "records/formats/LineFormat.h"

#include <cstring>

#include "base/Errors.h"
#include "base/Text.h"
#include "records/HexFields.h"

namespace lines {

std::string LengthFault(const char* field, unsigned count, std::size_t length) {
  return std::string("the ") + field + " " + HexText(count, 2) + " does not match the line's length of " +
         std::to_string(length) + " characters.";
}

std::string CutFault(const char* field) { return std::string("the line ends inside the ") + field + " field."; }

std::string ChecksumFault(unsigned found, unsigned expected) {
  return "the checksum is " + HexText(found, 2) + ", the record's bytes give " + HexText(expected, 2) + ".";
}

bool ReadData(std::string_view line, std::size_t col, std::size_t n, std::uint8_t* out, ParsedLine& p) {
  const std::size_t first = col - 1;
  if (first + 2 * n <= line.size() && hex::Decode(line.data() + first, n, out)) return true;
  try {
    for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>(hex::Field(line, col + 2 * k));
  } catch (const ConversionError& e) {
    p.kind = ParsedLine::BadField;
    p.message = e.Message();
    return false;
  }
  return true;
}

bool ReadChecksum(std::string_view line, std::size_t col, unsigned& value, ParsedLine& p) {
  try {
    value = hex::Field(line, col);
  } catch (const ConversionError& e) {
    p.kind = ParsedLine::BadField;
    p.message = e.Message();
    return false;
  }
  return true;
}

}  // namespace lines

namespace {

bool Accepted(const ParsedLine& p) {
  return p.kind == ParsedLine::Data || p.kind == ParsedLine::Base || p.kind == ParsedLine::End;
}

}  // namespace

ScanResult LineFormat::Read(LineReader& reader, ImageBuilder& builder) {
  ScanResult result;
  std::uint8_t data[256];
  std::uint64_t base = 0;
  std::string_view line;
  if (row_.toolLines) reader.EndLinesAtCr();
  // Most lines of a record file are plain data records: those go the short
  // way while no fault has been met (the checks of -verify take the long
  // one).
  const bool plain = !options_.verify;
  for (;;) {
    if (plain && result.late == ScanResult::Late::None) TakePlain(reader, base, builder);
    if (!reader.Next(line)) break;
    // Data past the first fault is not read: the load fails in any case.
    std::uint8_t* bytes = result.late == ScanResult::Late::None ? data : nullptr;
    ParsedLine p;
    // A record after blanks is read as the record tools read it; -verify
    // refuses it.
    bool blanksBefore = false;
    if (row_.toolLines && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      const std::size_t at = line.find_first_not_of(" \t");
      if (at != std::string_view::npos && line[at] == row_.recordMark) blanksBefore = true;
    }
    std::size_t length = reader.FullLength(line);
    if (blanksBefore) {
      const std::size_t at = line.find_first_not_of(" \t");
      line.remove_prefix(at);
      length -= at;
    }
    try {
      if (blanksBefore && options_.verify && bytes) {
        p.kind = ParsedLine::BadRecord;
        p.message = "the record begins after blanks.";
      } else {
        try {
          p = Parse(line, length, bytes);
        } catch (const ConversionError&) {
          if (!std::memchr(line.data(), '\r', line.size())) throw;
          p.kind = ParsedLine::BadField;
        }
        // A CR that ends no line belongs to no field: a line that does not
        // read as a record is read again without its CRs.
        if (!Accepted(p) && std::memchr(line.data(), '\r', line.size())) {
          const std::string_view stripped = reader.Stripped(line);
          p = Parse(stripped, reader.FullLength(stripped), bytes);
        }
      }
    } catch (ConversionError& e) {
      e.SetLine(reader.LineNumber());
      throw;
    }
    if (blanksBefore && !options_.verify) blanks_.Add(reader.LineNumber());
    // Text past the record's checksum is not read without -verify: where a
    // CR joined two lines, that is a record.
    if (!options_.verify && p.length && length > p.length && p.kind != ParsedLine::BadType)
      trailing_.Add(reader.LineNumber());
    // Its bytes are all there; only -verify reads the checksum.
    if (!options_.verify && p.length && length < p.length && Accepted(p)) noChecksum_.Add(reader.LineNumber());
    if (p.hasStart) {
      result.start = p.start;
      result.segmentStart = p.segmentStart;
    }
    switch (p.kind) {
      case ParsedLine::Skip:
        if (!line.empty()) {
          if (firstSkipped_.empty()) firstSkipped_ = line.substr(0, 2);
          Skipped(line);
        }
        break;
      case ParsedLine::Data: builder.Add(base + p.address, bytes, p.n); break;
      case ParsedLine::Base: base = p.address; break;
      case ParsedLine::End: AddNotes(result); return result;
      case ParsedLine::BadType:
        result.failure = p.message;
        result.failureLine = reader.LineNumber();
        return result;
      case ParsedLine::BadField:
      case ParsedLine::BadRecord:
        result.late = p.kind == ParsedLine::BadField ? ScanResult::Late::BadField : ScanResult::Late::BadRecord;
        result.lateMessage = p.message;
        result.lateLine = reader.LineNumber();
        // What its header says still counts.
        if (p.record == ParsedLine::Data) builder.Add(base + p.address, nullptr, p.n);
        if (p.record == ParsedLine::Base) base = p.address;
        if (p.record == ParsedLine::End) {
          AddNotes(result);
          return result;
        }
        break;
    }
  }
  AddNotes(result);
  return result;
}

void LineFormat::AddNotes(ScanResult& result) const {
  const auto lines = [](std::uint64_t n) { return std::to_string(n) + (n == 1 ? " line" : " lines"); };
  // The default reading's window shows what it always showed; a console
  // hears of it.
  if (trailing_.lines)
    result.notes.push_back({trailing_.first,
                            "text after the record's checksum ignored on " + lines(trailing_.lines) +
                                "; " + Field::Verify + " refuses it.",
                            row_.toolLines});
  if (noChecksum_.lines)
    result.notes.push_back({noChecksum_.first,
                            "no checksum after the record's bytes on " + lines(noChecksum_.lines) + "; " + Field::Verify + " refuses it.",
                            row_.toolLines});
  if (blanks_.lines)
    result.notes.push_back(
        {blanks_.first, "blanks before the record ignored on " + lines(blanks_.lines) + "; " + Field::Verify + " refuses them.", true});
}

Said LineFormat::UnreadNote(bool noData, std::string_view fileName) const {
  if (!noData || firstSkipped_.empty()) return {};
  const std::string file(fileName);
  const FormatRow* other = options_.formats.OfLine(firstSkipped_);
  if (other && other != &row_ && !other->recordsName.empty() && other->recordMark != row_.recordMark)
    return file + " holds " + std::string(other->recordsName) + "; " + Field::Input + std::string(other->name) +
           " reads them.";
  if (firstSkipped_.size() == 2 && firstSkipped_[0] == 's' && firstSkipped_[1] >= '0' && firstSkipped_[1] <= '9' &&
      options_.formats.OfLine(std::string("S") + firstSkipped_[1]))
    return file + ": no data; its lines begin with a lower-case 's', and S-records begin with 'S'.";
  return {};
}

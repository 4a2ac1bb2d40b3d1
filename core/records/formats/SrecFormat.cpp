#include <memory>

#include "base/Rows.h"
#include "base/Text.h"
#include "records/HexFields.h"
#include "records/formats/FormatRows.h"
#include "records/formats/LineFormat.h"

// Motorola S-records: S1, S2 and S3 carry data with addresses of 2, 3 and 4
// bytes; S9, S8 and S7 the start address of the program. A row names the
// data types its format reads.

namespace {

// The address bytes of data record type `type` ('1' to '3') where the row
// reads it; 0 otherwise.
unsigned AddressBytes(char type, unsigned types) {
  if (type < '1' || type > '3' || !(types >> (type - '0') & 1)) return 0;
  return static_cast<unsigned>(type - '0') + 1;
}

// A start record's address where its digits read (S9 with S1, S8 with S2,
// S7 with S3): it is not checked, as it sets no byte. The end record every
// file must have says 0 where its program names no start: that is none, so
// that it neither moves below 0 nor hides the start of another input.
bool StartAddress(std::string_view line, unsigned types, std::uint32_t& start) {
  if (line.size() < 4 || line[0] != 'S' || line[1] < '7' || line[1] > '9') return false;
  const unsigned addressBytes = AddressBytes(static_cast<char>('0' + ('9' + 1 - line[1])), types);
  if (addressBytes == 0 || line.size() < 4 + 2 * std::size_t{addressBytes}) return false;
  std::uint32_t address = 0;
  for (unsigned i = 0; i < addressBytes; ++i) {
    const unsigned b = hex::Pair(line.data() + 4 + 2 * i);
    if (b > 0xFF) return false;
    address = address << 8 | b;
  }
  if (address == 0) return false;
  start = address;
  return true;
}

// -verify: the count against the line, and room for the address and the
// checksum in it.
bool CountFits(unsigned count, unsigned addressBytes, std::size_t length, ParsedLine& p) {
  p.kind = ParsedLine::BadRecord;
  if (length != 4 + 2 * std::size_t{count})
    p.message = lines::LengthFault("count", count, length);
  else if (count < addressBytes + 1)
    p.message = "the count " + HexText(count, 2) + " leaves no room for an address of " +
                std::to_string(addressBytes) + " bytes and the checksum.";
  else
    p.kind = ParsedLine::Data;
  return p.kind == ParsedLine::Data;
}

// -verify on an S-record that carries no data (S0, S5 to S9, and S3 where it
// is not read): its count and checksum all the same, as a damaged file is
// one to refuse.
ParsedLine CheckedSkip(std::string_view line, std::size_t length, std::uint8_t* data) {
  ParsedLine p;
  unsigned addressBytes = 0;
  switch (line[1]) {
    case '0': case '1': case '5': case '9': addressBytes = 2; break;
    case '2': case '6': case '8': addressBytes = 3; break;
    case '3': case '7': addressBytes = 4; break;
    default: return p;  // S4 and anything else: no S-record
  }
  unsigned count = 0;
  if (!lines::ReadChecksum(line, 3, count, p)) return p;
  if (!CountFits(count, addressBytes, length, p)) return p;
  if (!lines::ReadData(line, 5, count, data, p)) return p;
  unsigned sum = count;
  for (unsigned k = 0; k + 1 < count; ++k) sum += data[k];
  const unsigned expected = hex::SrecChecksum(sum);
  p.kind = ParsedLine::Skip;
  if (data[count - 1] != expected) {
    p.kind = ParsedLine::BadRecord;
    p.message = lines::ChecksumFault(data[count - 1], expected);
  }
  return p;
}

// The usual S-record line, taken without the line-by-line path: a data
// record whose count matches the line's length exactly, all of whose
// digits are good (the checksum's too, so that no line break hides in the
// record), ended by LF or CR LF. It gives what SRecord gives for it;
// anything else (another record, a fault, a line that runs past the text
// read ahead) is left to that path.
void TakePlainRecords(LineReader& reader, unsigned types, ImageBuilder& builder) {
  const std::string_view ahead = reader.Ahead();
  const char* const start = ahead.data();
  const char* const end = start + ahead.size();
  const char* p = start;
  std::uint64_t lines = 0;
  while (end - p >= 4 && p[0] == 'S') {
    const unsigned addressBytes = AddressBytes(p[1], types);
    const unsigned count = hex::Pair(p + 2);
    if (addressBytes == 0 || count > 0xFF || count < addressBytes + 1) break;
    const std::size_t next = lines::PlainLineEnd(p, end, 4 + 2 * std::size_t{count});
    if (next == 0) break;
    // The address, then the data, straight into the image where the
    // record continues it; the checksum is not read.
    std::uint64_t address = 0;
    unsigned digits = 0;
    for (unsigned i = 0; i < addressBytes; ++i) {
      const unsigned b = hex::Pair(p + 4 + 2 * i);
      digits |= b;
      address = address << 8 | (b & 0xFF);
    }
    if (digits > 0xFF) break;
    if (!lines::PutPlainRecord(builder, address, p + 4 + 2 * addressBytes, count - 1 - addressBytes)) break;
    p += next;
    ++lines;
  }
  reader.Skip(static_cast<std::size_t>(p - start), lines);
}

class SrecReader final : public LineFormat {
 public:
  using LineFormat::LineFormat;

  // Where the row leaves S3 records unread (the S1/S2 rule), the lines of
  // another format that reads them, or a file of Intel HEX, are named, with
  // the -input: value that reads them.
  Said UnreadNote(bool noData, std::string_view fileName) const override {
    const std::string file(fileName);
    const FormatRow* s3 = options_.formats.ReadingSrecType(3);
    if (skippedS3_ && s3)
      return file + ": " + std::to_string(skippedS3_) + (skippedS3_ == 1 ? " S3 record" : " S3 records") + " skipped; " +
             Field::Input + std::string(s3->name) + " reads " + (skippedS3_ == 1 ? "it." : "them.");
    const FormatRow* ihex = options_.formats.MarkedBy(':');
    if (noData && intelHexLines_ && ihex)
      return file + ": no S1 or S2 records; the file is Intel HEX: " + Field::Input + std::string(ihex->name) +
             " reads it.";
    return LineFormat::UnreadNote(noData, fileName);
  }

 private:
  ParsedLine Parse(std::string_view line, std::size_t length, std::uint8_t* data) override;
  void TakePlain(LineReader& input, std::uint64_t, ImageBuilder& sink) override {
    TakePlainRecords(input, row_.dataRecordTypes, sink);
  }
  // Under the S1/S2 rule: what another format would read, so that a
  // console can say so.
  void Skipped(std::string_view line) override {
    if (row_.dataRecordTypes >> 3 & 1) return;
    if (line[0] == ':') ++intelHexLines_;
    if (line.size() >= 2 && line[0] == 'S' && line[1] == '3') ++skippedS3_;
  }

  std::uint64_t skippedS3_ = 0;
  std::uint64_t intelHexLines_ = 0;
};

// A data record of a type the row reads; under -verify any other S-record is
// checked too.
ParsedLine SrecReader::Parse(std::string_view line, std::size_t length, std::uint8_t* data) {
  const ImageOptions& options = options_;
  ParsedLine p;
  if (line.size() < 2 || line[0] != 'S') return p;
  const unsigned addressBytes = AddressBytes(line[1], row_.dataRecordTypes);
  if (addressBytes == 0) {
    if (options.verify && data) p = CheckedSkip(line, length, data);
    if (p.kind == ParsedLine::Skip) p.hasStart = StartAddress(line, row_.dataRecordTypes, p.start);
    if (line.size() >= 4 && hex::Pair(line.data() + 2) <= 0xFF) p.length = 4 + 2 * std::size_t{hex::Pair(line.data() + 2)};
    return p;
  }
  // The record tools' reading says where a record is cut short; the
  // default one gives the integer rule's message for the missing field.
  if (row_.toolLines && data) {
    const char* cut = nullptr;
    const unsigned count = line.size() >= 4 ? hex::Pair(line.data() + 2) : 0;
    const std::size_t whole = 4 + 2 * std::size_t{count};
    if (line.size() < 4)
      cut = "count";
    else if (count <= 0xFF && line.size() < 4 + 2 * std::size_t{addressBytes})
      cut = "address";
    // -verify's count check says the rest in its own words.
    else if (!options.verify && count <= 0xFF && count >= addressBytes + 1 && line.size() + 2 < whole)
      cut = "data";
    if (cut) {
      p.kind = ParsedLine::BadRecord;
      p.message = lines::CutFault(cut);
      return p;
    }
    if (!options.verify && count < addressBytes + 1) {
      p.kind = ParsedLine::BadRecord;
      p.message = "the count " + HexText(count, 2) + " leaves no room for an address of " +
                  std::to_string(addressBytes) + " bytes and the checksum.";
      return p;
    }
  }
  // Fields left to right, so a bad one is the first bad one of the line.
  const unsigned count = hex::Field(line, 3);
  p.length = 4 + 2 * std::size_t{count};
  unsigned sum = count;
  std::uint64_t address = 0;
  for (unsigned i = 0; i < addressBytes; ++i) {
    unsigned b = hex::Field(line, 5 + 2 * i);
    sum += b;
    address = address << 8 | b;
  }
  p.kind = p.record = ParsedLine::Data;
  p.address = address;
  p.n = (count - addressBytes - 1) & 0xFF;
  if (!data) return p;
  if (options.verify && !CountFits(count, addressBytes, length, p)) return p;
  const std::size_t dataCol = 5 + 2 * addressBytes;
  if (!lines::ReadData(line, dataCol, p.n, data, p)) return p;
  if (options.verify) {
    unsigned checksum = 0;
    if (!lines::ReadChecksum(line, dataCol + 2 * p.n, checksum, p)) return p;
    for (std::size_t k = 0; k < p.n; ++k) sum += data[k];
    const unsigned expected = hex::SrecChecksum(sum);
    if (checksum != expected) {
      p.kind = ParsedLine::BadRecord;
      p.message = lines::ChecksumFault(checksum, expected);
    }
  }
  return p;
}


std::unique_ptr<FormatReader> MakeSrec(const ImageOptions& options, const FormatRow& row) {
  return std::make_unique<SrecReader>(options, row);
}

}  // namespace

TABULATRIX_ROW(FormatRow, kMhxFormat, 10);
const FormatRow kMhxFormat{"mhx", "mhx (default: S1 and S2)", 0b0110, true, 'S', MakeSrec, false, "S-records", ".mhx"};
TABULATRIX_ROW(FormatRow, kSrecFormat, 20);
const FormatRow kSrecFormat{"srec", "srec (S1, S2, S3)", 0b1110, false, 'S', MakeSrec, true, "S-records",
                            ".s19 .s28 .s37 .srec .mot .sx"};

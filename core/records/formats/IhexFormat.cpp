#include <memory>

#include "base/Rows.h"
#include "base/Text.h"
#include "records/HexFields.h"
#include "records/formats/FormatRows.h"
#include "records/formats/LineFormat.h"

// Intel HEX: data records (00) at offsets from a base that records 02
// (segment) and 04 (linear) set, an end record (01), and start addresses
// (03: segment and offset, 05: linear).

namespace {

// The start address of a record 03 or 05 whose four bytes read; not
// checked, as it sets no byte. A segment start is where it points.
bool StartAddress(std::string_view line, unsigned count, unsigned type, ParsedLine& p) {
  if (count != 4 || line.size() < 17) return false;
  std::uint32_t value = 0;
  for (unsigned i = 0; i < 4; ++i) {
    const unsigned b = hex::Pair(line.data() + 9 + 2 * i);
    if (b > 0xFF) return false;
    value = value << 8 | b;
  }
  p.start = type == 0x05 ? value : ((value >> 16) << 4) + (value & 0xFFFF);
  p.segmentStart.reset();
  if (type == 0x03) p.segmentStart = value;
  return true;
}

// The usual Intel HEX line the same way: a data record (type 00) of one
// byte or more whose length matches the line, all digits good, ended by LF
// or CR LF; its address is the base in force plus its offset.
void TakePlainIhexRecords(LineReader& reader, std::uint64_t base, ImageBuilder& builder) {
  const std::string_view ahead = reader.Ahead();
  const char* const start = ahead.data();
  const char* const end = start + ahead.size();
  const char* p = start;
  std::uint64_t lines = 0;
  while (end - p >= 11 && p[0] == ':') {
    const unsigned count = hex::Pair(p + 1);
    const unsigned high = hex::Pair(p + 3);
    const unsigned low = hex::Pair(p + 5);
    if (count == 0 || (count | high | low) > 0xFF || p[7] != '0' || p[8] != '0') break;
    const std::size_t next = lines::PlainLineEnd(p, end, 11 + 2 * std::size_t{count});
    if (next == 0 || !lines::PutPlainRecord(builder, base + (high << 8 | low), p + 9, count)) break;
    p += next;
    ++lines;
  }
  reader.Skip(static_cast<std::size_t>(p - start), lines);
}


class IhexReader final : public LineFormat {
 public:
  using LineFormat::LineFormat;

 private:
  ParsedLine Parse(std::string_view line, std::size_t length, std::uint8_t* data) override;
  void TakePlain(LineReader& input, std::uint64_t base, ImageBuilder& sink) override {
    TakePlainIhexRecords(input, base, sink);
  }
};

// Intel HEX. The base records are read whole in any case: the extent needs
// them.
ParsedLine IhexReader::Parse(std::string_view line, std::size_t length, std::uint8_t* data) {
  const ImageOptions& options = options_;
  ParsedLine p;
  if (line.empty() || line[0] != ':') return p;
  // A record cut short is said as such, before a field reads past the line.
  if (data && line.size() < 9) {
    p.kind = ParsedLine::BadRecord;
    p.message = lines::CutFault(line.size() < 3 ? "length" : line.size() < 7 ? "address" : "type");
    return p;
  }
  const unsigned count = hex::Field(line, 2);
  const unsigned high = hex::Field(line, 4);
  const unsigned low = hex::Field(line, 6);
  const unsigned type = hex::Field(line, 8);
  switch (type) {
    case 0x00: p.kind = ParsedLine::Data; break;
    case 0x01: p.kind = ParsedLine::End; break;
    case 0x02:
    case 0x04: p.kind = ParsedLine::Base; break;
    case 0x03:
    case 0x05: break;  // start addresses: checked under -verify, then skipped
    default:
      p.kind = ParsedLine::BadType;
      p.message = HexText(type, 2) + " is not a record type of Intel HEX.";
      return p;
  }
  p.record = p.kind;
  p.address = high << 8 | low;
  p.n = count;
  p.length = 11 + 2 * std::size_t{count};
  // An address record of another length sets a base from other bytes (an
  // 04 of length 1 reads its checksum as the base): refused in any case.
  const unsigned wanted = type == 0x02 || type == 0x04 ? 2 : type == 0x03 || type == 0x05 ? 4 : count;
  if (count != wanted) {
    p.kind = ParsedLine::BadType;
    p.message = "the " + HexText(type, 2) + " record's length is " + std::to_string(count) + ", not " +
                std::to_string(wanted) + ".";
    return p;
  }
  // A record whose bytes the line cuts, in -verify's words where it reads
  // the line's length, before a field reads past the line. Without
  // -verify a missing checksum is said, as its bytes are all there.
  if (data && (options.verify ? line.size() < p.length : line.size() + 2 < p.length)) {
    p.kind = ParsedLine::BadRecord;
    p.message = options.verify ? lines::LengthFault("length", count, length)
                               : lines::CutFault(p.record == ParsedLine::Data ? "data" : "address");
    return p;
  }
  if (p.kind == ParsedLine::Base) {
    const unsigned value = hex::Field(line, 10) << 8 | hex::Field(line, 12);
    p.address = type == 0x02 ? std::uint64_t{value} << 4 : std::uint64_t{value} << 16;
  }
  if (!data || !options.verify) {
    if (p.kind == ParsedLine::Data && data) lines::ReadData(line, 10, p.n, data, p);
    if (type == 0x03 || type == 0x05) p.hasStart = StartAddress(line, count, type, p);
    return p;
  }
  if (length != 11 + 2 * std::size_t{count}) {
    p.kind = ParsedLine::BadRecord;
    p.message = lines::LengthFault("length", count, length);
    return p;
  }
  if (!lines::ReadData(line, 10, count, data, p)) return p;
  unsigned checksum = 0;
  if (!lines::ReadChecksum(line, 10 + 2 * std::size_t{count}, checksum, p)) return p;
  unsigned sum = count + high + low + type;
  for (std::size_t k = 0; k < count; ++k) sum += data[k];
  const unsigned expected = hex::IhexChecksum(sum);
  if (checksum != expected) {
    p.kind = ParsedLine::BadRecord;
    p.message = lines::ChecksumFault(checksum, expected);
    return p;
  }
  p.kind = p.record;
  if (type == 0x03 || type == 0x05) p.hasStart = StartAddress(line, count, type, p);
  return p;
}


std::unique_ptr<FormatReader> MakeIhex(const ImageOptions& options, const FormatRow& row) {
  return std::make_unique<IhexReader>(options, row);
}

}  // namespace

TABULATRIX_ROW(FormatRow, kIhexFormat, 30);
const FormatRow kIhexFormat{"ihex", "ihex", 0, false, ':', MakeIhex, true, "Intel HEX records", ".hex .ihx .ihex"};

#include "records/RecordReaders.h"

#include <cstring>

#include "base/Errors.h"
#include "base/Text.h"
#include "records/HexFields.h"

namespace {

// One line as a reader sees it.
struct Parsed {
  enum Kind {
    Skip,       // no record of the format
    Data,       // n bytes at address
    Base,       // Intel HEX 02 or 04: the new base
    End,        // Intel HEX 01: nothing after it is read
    BadType,    // message names it
    BadField,   // a data field that is no number: message is its error
    BadRecord,  // -verify: message names what is wrong
  } kind = Skip;
  Kind record = Skip;  // Data, Base or End: what the line is, faults aside
  std::uint64_t address = 0;
  std::size_t n = 0;
  std::string message;
};

std::string LengthFault(const char* field, unsigned count, std::size_t length) {
  return std::string("the ") + field + " " + HexText(count, 2) + " does not match the line's length of " +
         std::to_string(length) + " characters.";
}

std::string ChecksumFault(unsigned found, unsigned expected) {
  return "the checksum is " + HexText(found, 2) + ", the record's bytes give " + HexText(expected, 2) + ".";
}

// Reads n data bytes from column `col`, fast where all are whole digits.
// A bad or missing field gives BadField.
bool ReadData(std::string_view line, std::size_t col, std::size_t n, std::uint8_t* out, Parsed& p) {
  const std::size_t first = col - 1;
  if (first + 2 * n <= line.size() && hex::Decode(line.data() + first, n, out)) return true;
  try {
    for (std::size_t k = 0; k < n; ++k) out[k] = static_cast<std::uint8_t>(hex::Field(line, col + 2 * k));
  } catch (const ConversionError& e) {
    p.kind = Parsed::BadField;
    p.message = e.Message();
    return false;
  }
  return true;
}

// The checksum field at `col`, for -verify; BadField when it is no number.
bool ReadChecksum(std::string_view line, std::size_t col, unsigned& value, Parsed& p) {
  try {
    value = hex::Field(line, col);
  } catch (const ConversionError& e) {
    p.kind = Parsed::BadField;
    p.message = e.Message();
    return false;
  }
  return true;
}

// -verify: the count against the line, and room for the address and the
// checksum in it.
bool CountFits(unsigned count, unsigned addressBytes, std::size_t length, Parsed& p) {
  p.kind = Parsed::BadRecord;
  if (length != 4 + 2 * std::size_t{count})
    p.message = LengthFault("count", count, length);
  else if (count < addressBytes + 1)
    p.message = "the count " + HexText(count, 2) + " leaves no room for an address of " +
                std::to_string(addressBytes) + " bytes and the checksum.";
  else
    p.kind = Parsed::Data;
  return p.kind == Parsed::Data;
}

// -verify on an S-record that carries no data (S0, S5 to S9, and S3 where it
// is not read): its count and checksum all the same, as a damaged file is
// one to refuse.
Parsed CheckedSkip(std::string_view line, std::size_t length, std::uint8_t* data) {
  Parsed p;
  unsigned addressBytes = 0;
  switch (line[1]) {
    case '0': case '1': case '5': case '9': addressBytes = 2; break;
    case '2': case '6': case '8': addressBytes = 3; break;
    case '3': case '7': addressBytes = 4; break;
    default: return p;  // S4 and anything else: no S-record
  }
  unsigned count = 0;
  if (!ReadChecksum(line, 3, count, p)) return p;
  if (!CountFits(count, addressBytes, length, p)) return p;
  if (!ReadData(line, 5, count, data, p)) return p;
  unsigned sum = count;
  for (unsigned k = 0; k + 1 < count; ++k) sum += data[k];
  const unsigned expected = ~sum & 0xFF;
  p.kind = Parsed::Skip;
  if (data[count - 1] != expected) {
    p.kind = Parsed::BadRecord;
    p.message = ChecksumFault(data[count - 1], expected);
  }
  return p;
}

// S1, S2 (and with -input:srec S3) records. `data` null: the header only.
Parsed SRecord(std::string_view line, std::size_t length, const ImageOptions& options,
               std::uint8_t* data) {
  Parsed p;
  if (line.size() < 2 || line[0] != 'S') return p;
  unsigned addressBytes = 0;
  if (line[1] == '1')
    addressBytes = 2;
  else if (line[1] == '2')
    addressBytes = 3;
  else if (line[1] == '3' && options.format == InputFormat::Srec)
    addressBytes = 4;
  else
    return options.verify && data ? CheckedSkip(line, length, data) : p;
  // Fields left to right, so a bad one is the first bad one of the line.
  const unsigned count = hex::Field(line, 3);
  unsigned sum = count;
  std::uint64_t address = 0;
  for (unsigned i = 0; i < addressBytes; ++i) {
    unsigned b = hex::Field(line, 5 + 2 * i);
    sum += b;
    address = address << 8 | b;
  }
  p.kind = p.record = Parsed::Data;
  p.address = address;
  p.n = (count - addressBytes - 1) & 0xFF;
  if (!data) return p;
  if (options.verify && !CountFits(count, addressBytes, length, p)) return p;
  const std::size_t dataCol = 5 + 2 * addressBytes;
  if (!ReadData(line, dataCol, p.n, data, p)) return p;
  if (options.verify) {
    unsigned checksum = 0;
    if (!ReadChecksum(line, dataCol + 2 * p.n, checksum, p)) return p;
    for (std::size_t k = 0; k < p.n; ++k) sum += data[k];
    const unsigned expected = ~sum & 0xFF;
    if (checksum != expected) {
      p.kind = Parsed::BadRecord;
      p.message = ChecksumFault(checksum, expected);
    }
  }
  return p;
}

// Intel HEX. The base records are read whole in any case: the extent needs
// them.
Parsed IntelHex(std::string_view line, std::size_t length, const ImageOptions& options,
                std::uint8_t* data) {
  Parsed p;
  if (line.empty() || line[0] != ':') return p;
  const unsigned count = hex::Field(line, 2);
  const unsigned high = hex::Field(line, 4);
  const unsigned low = hex::Field(line, 6);
  const unsigned type = hex::Field(line, 8);
  switch (type) {
    case 0x00: p.kind = Parsed::Data; break;
    case 0x01: p.kind = Parsed::End; break;
    case 0x02:
    case 0x04: p.kind = Parsed::Base; break;
    case 0x03:
    case 0x05: break;  // start addresses: checked under -verify, then skipped
    default:
      p.kind = Parsed::BadType;
      p.message = HexText(type, 2) + " is not a record type of Intel HEX.";
      return p;
  }
  p.record = p.kind;
  p.address = high << 8 | low;
  p.n = count;
  if (p.kind == Parsed::Base) {
    const unsigned value = hex::Field(line, 10) << 8 | hex::Field(line, 12);
    p.address = type == 0x02 ? std::uint64_t{value} << 4 : std::uint64_t{value} << 16;
  }
  if (!data || !options.verify) {
    if (p.kind == Parsed::Data && data) ReadData(line, 10, p.n, data, p);
    return p;
  }
  if (length != 11 + 2 * std::size_t{count}) {
    p.kind = Parsed::BadRecord;
    p.message = LengthFault("length", count, length);
    return p;
  }
  if (!ReadData(line, 10, count, data, p)) return p;
  unsigned checksum = 0;
  if (!ReadChecksum(line, 10 + 2 * std::size_t{count}, checksum, p)) return p;
  unsigned sum = count + high + low + type;
  for (std::size_t k = 0; k < count; ++k) sum += data[k];
  const unsigned expected = (0x100 - (sum & 0xFF)) & 0xFF;
  if (checksum != expected) {
    p.kind = Parsed::BadRecord;
    p.message = ChecksumFault(checksum, expected);
    return p;
  }
  p.kind = p.record;
  return p;
}

// Where the next line starts after a record of `length` characters at p:
// past its LF or CR LF, when its checksum digits are digits (so that no
// line break hides in the record); 0 where it is no plain line, or runs past
// the text read ahead.
std::size_t PlainLineEnd(const char* p, const char* end, std::size_t length) {
  if (static_cast<std::size_t>(end - p) <= length + 1 || hex::Pair(p + length - 2) > 0xFF) return 0;
  if (p[length] == '\n') return length + 1;
  if (p[length] == '\r' && p[length + 1] == '\n') return length + 2;
  return 0;
}

// A plain record's n data bytes, straight into the image where it
// continues it; false (nothing kept) where a digit is bad.
bool PutPlainRecord(ImageBuilder& builder, std::uint64_t address, const char* digits, std::size_t n) {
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

// The usual S-record line, taken without the line-by-line path: a data
// record whose count matches the line's length exactly, all of whose
// digits are good (the checksum's too, so that no line break hides in the
// record), ended by LF or CR LF. It gives what SRecord gives for it;
// anything else (another record, a fault, a line that runs past the text
// read ahead) is left to that path.
void TakePlainRecords(LineReader& reader, bool s3, ImageBuilder& builder) {
  const std::string_view ahead = reader.Ahead();
  const char* const start = ahead.data();
  const char* const end = start + ahead.size();
  const char* p = start;
  std::uint64_t lines = 0;
  while (end - p >= 4 && p[0] == 'S') {
    const unsigned addressBytes = p[1] == '1' ? 2 : p[1] == '2' ? 3 : p[1] == '3' && s3 ? 4 : 0;
    const unsigned count = hex::Pair(p + 2);
    if (addressBytes == 0 || count > 0xFF || count < addressBytes + 1) break;
    const std::size_t next = PlainLineEnd(p, end, 4 + 2 * std::size_t{count});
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
    if (!PutPlainRecord(builder, address, p + 4 + 2 * addressBytes, count - 1 - addressBytes)) break;
    p += next;
    ++lines;
  }
  reader.Skip(static_cast<std::size_t>(p - start), lines);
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
    const std::size_t next = PlainLineEnd(p, end, 11 + 2 * std::size_t{count});
    if (next == 0 || !PutPlainRecord(builder, base + (high << 8 | low), p + 9, count)) break;
    p += next;
    ++lines;
  }
  reader.Skip(static_cast<std::size_t>(p - start), lines);
}

bool Accepted(const Parsed& p) { return p.kind == Parsed::Data || p.kind == Parsed::Base || p.kind == Parsed::End; }

}  // namespace

ScanResult ReadRecords(LineReader& reader, const ImageOptions& options, ImageBuilder& builder) {
  ScanResult result;
  auto parse = options.format == InputFormat::Ihex ? IntelHex : SRecord;
  std::uint8_t data[256];
  std::uint64_t base = 0;
  std::string_view line;
  // Most lines of an S-record file are plain data records: those go the
  // short way while no fault has been met (the checks of -verify take the
  // long one).
  const bool plain = !options.verify;
  for (;;) {
    if (plain && result.late == ScanResult::Late::None) {
      if (options.format == InputFormat::Ihex)
        TakePlainIhexRecords(reader, base, builder);
      else
        TakePlainRecords(reader, options.format == InputFormat::Srec, builder);
    }
    if (!reader.Next(line)) break;
    // Data past the first fault is not read: the load fails in any case.
    std::uint8_t* bytes = result.late == ScanResult::Late::None ? data : nullptr;
    Parsed p;
    try {
      try {
        p = parse(line, reader.FullLength(line), options, bytes);
      } catch (const ConversionError&) {
        if (!std::memchr(line.data(), '\r', line.size())) throw;
        p.kind = Parsed::BadField;
      }
      // A CR that ends no line belongs to no field: a line that does not
      // read as a record is read again without its CRs.
      if (!Accepted(p) && std::memchr(line.data(), '\r', line.size())) {
        const std::string_view stripped = reader.Stripped(line);
        p = parse(stripped, reader.FullLength(stripped), options, bytes);
      }
    } catch (ConversionError& e) {
      e.SetPlace(std::to_string(reader.LineNumber()));
      throw;
    }
    switch (p.kind) {
      case Parsed::Skip:
        // What another format would read, so that a console can say so.
        if (options.format == InputFormat::Mhx && !line.empty()) {
          if (line[0] == ':') ++result.intelHexLines;
          if (line.size() >= 2 && line[0] == 'S' && line[1] == '3') ++result.skippedS3;
        }
        break;
      case Parsed::Data: builder.Add(base + p.address, bytes, p.n); break;
      case Parsed::Base: base = p.address; break;
      case Parsed::End: return result;
      case Parsed::BadType:
        result.failure = p.message;
        result.failureLine = reader.LineNumber();
        return result;
      case Parsed::BadField:
      case Parsed::BadRecord:
        result.late = p.kind == Parsed::BadField ? ScanResult::Late::BadField : ScanResult::Late::BadRecord;
        result.lateMessage = p.message;
        result.lateLine = reader.LineNumber();
        // What its header says still counts.
        if (p.record == Parsed::Data) builder.Add(base + p.address, nullptr, p.n);
        if (p.record == Parsed::Base) base = p.address;
        if (p.record == Parsed::End) return result;
        break;
    }
  }
  return result;
}

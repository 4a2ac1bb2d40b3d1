/*
 * Turns an image into Intel HEX text. Preview checks the record length, hands the ranges to a
 * RecordText and adds the start and end records as its tail; with no write function set, that same
 * text is what gets stored. RecordText calls back through kFormat for data and block lines, and
 * PutRecord lays out every record, whichever path asked for it.
 */
#include <memory>

#include "base/Errors.h"
#include "base/Rows.h"
#include "records/HexFields.h"
#include "writers/ImageWriter.h"
#include "writers/RecordText.h"

// Intel HEX: data records (00) of up to 255 bytes, none across a 64 KiB
// block, an extended linear address (04) where the block changes, the
// start address (05, or 03 as it was read), the end (01).

namespace {

constexpr std::size_t kMost = 255;

// ":" count, address, type, data, checksum.
std::size_t PutRecord(char* p, unsigned type, std::uint32_t address, const std::uint8_t* data, std::size_t n) {
  char* q = p;
  *q++ = ':';
  // The sum covers count, both address bytes, type and data. For Record(0x04, 0, {0x08, 0x00}) it
  // is 2 + 4 + 8 = 0x0E, whose two's complement closes the line :020000040800F2.
  unsigned sum = static_cast<unsigned>(n) + ((address >> 8) & 0xFF) + (address & 0xFF) + type;
  q = PutHexByte(q, static_cast<std::uint8_t>(n));
  q = PutHexByte(q, static_cast<std::uint8_t>(address >> 8));
  q = PutHexByte(q, static_cast<std::uint8_t>(address));
  q = PutHexByte(q, static_cast<std::uint8_t>(type));
  for (std::size_t i = 0; i < n; ++i) {
    sum += data[i];
    q = PutHexByte(q, data[i]);
  }
  q = PutHexByte(q, hex::IhexChecksum(sum));
  return static_cast<std::size_t>(q - p);
}

std::string Record(unsigned type, std::uint32_t address, std::initializer_list<std::uint8_t> data) {
  // Eleven characters are the colon and five hex pairs: count, two address bytes, type and
  // checksum.
  std::string line(11 + 2 * data.size(), '\0');
  line.resize(PutRecord(line.data(), type, address, data.begin(), data.size()));
  return line;
}

std::size_t Data(char* p, std::uint32_t address, const std::uint8_t* data, std::size_t n, unsigned) {
  // The address field holds only the low 16 bits; the 04 record before supplies the rest.
  return PutRecord(p, 0x00, address & 0xFFFF, data, n);
}
std::size_t DataLength(std::size_t n, unsigned) { return 11 + 2 * n; }
std::string Block(std::uint32_t upper) {
  return Record(0x04, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
}

// RecordText keeps a reference to this, so it must outlive Preview, whose text is read later.
const RecordText::Format kFormat{Data, DataLength, Block};

std::vector<std::uint8_t> BigEndian(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v)};
}

void Preview(const RenderInput& in, TextLines& out) {
  std::size_t per = in.perLine == 0 ? kMost : in.perLine;
  if (per > kMost)
    throw ConversionError(Field::Values + " takes 1 to " + std::to_string(kMost) + " data bytes a record of Intel HEX, not " +
                          std::to_string(in.perLine));
  auto text = std::make_shared<RecordText>(kFormat, in.bytes.View(), in.facts, WrittenRanges(in), per, 2);
  std::vector<std::string> tail;
  // A segment start wins when both are set, so a file gets at most one start record.
  if (in.facts.segmentStart) {
    const auto b = BigEndian(*in.facts.segmentStart);
    tail.push_back(Record(0x03, 0, {b[0], b[1], b[2], b[3]}));
  } else if (in.facts.start) {
    const auto b = BigEndian(*in.facts.start);
    tail.push_back(Record(0x05, 0, {b[0], b[1], b[2], b[3]}));
  }
  tail.push_back(Record(0x01, 0, {}));
  text->SetTail(std::move(tail));
  out.AddSource(std::move(text));
}

}  // namespace

TABULATRIX_ROW(ImageWriter, kIhexWriter, 20);
const ImageWriter kIhexWriter{.name = "ihex",
                              .preview = Preview,
                              .readsRanges = true,
                              .sparse = true,
                              .extensions = ".hex .ihx .ihex"};

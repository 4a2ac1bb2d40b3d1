#include <memory>

#include "base/Errors.h"
#include "base/Rows.h"
#include "records/HexFields.h"
#include "writers/ImageWriter.h"
#include "writers/RecordText.h"

// Motorola S-records: the S0 header with the file's name, data records of
// the shortest address width that holds every address and the start (S1,
// S2, S3), the count of data records (S5, or S6 above 65,535; none above
// 2^24 - 1) and the end record with the start address (S9, S8, S7).

namespace {

// "S" type, count, address, data, checksum.
std::size_t PutRecord(char* p, char type, std::uint32_t address, unsigned width, const std::uint8_t* data, std::size_t n) {
  char* q = p;
  *q++ = 'S';
  *q++ = type;
  const unsigned count = static_cast<unsigned>(n) + width + 1;
  unsigned sum = count;
  q = PutHexByte(q, static_cast<std::uint8_t>(count));
  for (unsigned i = width; i-- > 0;) {
    const auto b = static_cast<std::uint8_t>(address >> (8 * i));
    sum += b;
    q = PutHexByte(q, b);
  }
  for (std::size_t i = 0; i < n; ++i) {
    sum += data[i];
    q = PutHexByte(q, data[i]);
  }
  q = PutHexByte(q, hex::SrecChecksum(sum));
  return static_cast<std::size_t>(q - p);
}

std::string Record(char type, std::uint32_t address, unsigned width, const std::uint8_t* data, std::size_t n) {
  std::string line(8 + 2 * (width + n), '\0');
  line.resize(PutRecord(line.data(), type, address, width, data, n));
  return line;
}

std::size_t Data(char* p, std::uint32_t address, const std::uint8_t* data, std::size_t n, unsigned width) {
  return PutRecord(p, static_cast<char>('0' + width - 1), address, width, data, n);
}
std::size_t DataLength(std::size_t n, unsigned width) { return 6 + 2 * (width + n); }

const RecordText::Format kFormat{Data, DataLength, nullptr};

// The name the header carries: the output file's, without its folder.
std::string BaseName(const std::string& file) {
  const std::size_t slash = file.find_last_of("/\\");
  return slash == std::string::npos ? file : file.substr(slash + 1);
}

void Preview(const RenderInput& in, TextLines& out) {
  const std::vector<AddressRange> ranges = WrittenRanges(in);
  std::uint64_t highest = ranges.empty() ? 0 : ranges.back().last;
  if (in.facts.start) highest = std::max<std::uint64_t>(highest, *in.facts.start);
  const unsigned width = highest <= 0xFFFF ? 2 : highest <= 0xFFFFFF ? 3 : 4;
  const std::size_t most = 254 - width;  // the count byte holds address, data and checksum
  std::size_t per = in.perLine == 0 ? most : in.perLine;
  if (per > most)
    throw ConversionError(Field::Values + " takes 1 to " + std::to_string(most) + " data bytes a record of S" +
                          std::to_string(width - 1) + ", not " + std::to_string(in.perLine));
  auto text = std::make_shared<RecordText>(kFormat, in.bytes.View(), in.facts, ranges, per, width);
  std::string name = BaseName(in.outputFile);
  if (name.size() > 252) name.resize(252);
  text->SetHead({Record('0', 0, 2, reinterpret_cast<const std::uint8_t*>(name.data()), name.size())});
  std::vector<std::string> tail;
  const std::uint64_t records = text->DataRecords();
  if (records <= 0xFFFF)
    tail.push_back(Record('5', static_cast<std::uint32_t>(records), 2, nullptr, 0));
  else if (records <= 0xFFFFFF)
    tail.push_back(Record('6', static_cast<std::uint32_t>(records), 3, nullptr, 0));
  tail.push_back(Record(static_cast<char>('0' + 11 - width), in.facts.start.value_or(0), width, nullptr, 0));
  text->SetTail(std::move(tail));
  out.AddSource(std::move(text));
}

}  // namespace

TABULATRIX_ROW(ImageWriter, kSrecWriter, 30);
const ImageWriter kSrecWriter{.name = "srec",
                              .preview = Preview,
                              .readsRanges = true,
                              .sparse = true,
                              .extensions = ".s19 .s28 .s37 .srec .mot .sx .mhx"};

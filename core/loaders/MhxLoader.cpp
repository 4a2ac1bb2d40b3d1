#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "loaders/Loaders.h"
#include "base/Errors.h"
#include "loaders/InputFile.h"
#include "platform/System.h"
#include "base/IntParse.h"

namespace {

// No field lies past column 520 (the last data byte of an S2 record of
// count 255), so a line's text is kept only that far.
constexpr std::size_t kKeep = 1024;
constexpr std::size_t kBlock = 1 << 20;

// Reads a file line by line in large blocks. A line ends at LF; every CR in
// it is dropped (so CR LF reads as LF, and a lone CR joins two lines). A
// Ctrl-Z at the start of a line ends the input.
class LineReader {
 public:
  // A small file gets a buffer of its own size.
  explicit LineReader(InputFile& file)
      : file_(&file), buf_(static_cast<std::size_t>(std::clamp<std::uint64_t>(file.Size() + 1, 4096, kBlock))) {}
  // Reads a text already in memory.
  explicit LineReader(std::string_view text)
      : memory_(text), buf_(std::clamp<std::size_t>(text.size() + 1, 4096, kBlock)) {}

  bool Next(std::string_view& line) {
    if (done_) return false;
    if (pos_ == end_ && !Fill()) return Stop();
    if (buf_[pos_] == 0x1A) return Stop();
    for (;;) {
      if (const void* lf = std::memchr(buf_.data() + pos_, '\n', end_ - pos_)) {
        std::size_t at = static_cast<const char*>(lf) - buf_.data();
        line = Keep({buf_.data() + pos_, at - pos_});
        pos_ = at + 1;
        return true;
      }
      if (eof_) {
        line = Keep({buf_.data() + pos_, end_ - pos_});
        pos_ = end_;
        return true;
      }
      if (pos_ > 0) {
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
      }
      if (end_ == buf_.size()) return LongLine(line);
      Fill();
    }
  }

 private:
  bool Stop() {
    done_ = true;
    return false;
  }

  // Reads more after end_; false when the file has no more.
  bool Fill() {
    if (eof_) return false;
    if (pos_ == end_) pos_ = end_ = 0;
    std::size_t got = 0;
    if (file_) {
      got = file_->Read(buf_.data() + end_, buf_.size() - end_);
    } else {
      got = std::min(memory_.size(), buf_.size() - end_);
      std::memcpy(buf_.data() + end_, memory_.data(), got);
      memory_.remove_prefix(got);
    }
    if (got == 0) eof_ = true;
    end_ += got;
    return got > 0;
  }

  std::string_view Keep(std::string_view raw) {
    // The CR of a CR LF break is the usual one; other CRs are rare.
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view head = raw.substr(0, std::min(raw.size(), kKeep));
    if (!std::memchr(head.data(), '\r', head.size())) return head;
    scratch_.clear();
    AddKept(raw);
    return scratch_;
  }

  void AddKept(std::string_view raw) {
    for (char c : raw) {
      if (scratch_.size() == kKeep) return;
      if (c != '\r') scratch_ += c;
    }
  }

  // A line longer than the whole buffer: keep its start, skip the rest.
  bool LongLine(std::string_view& line) {
    scratch_.clear();
    AddKept({buf_.data(), end_});
    pos_ = end_ = 0;
    while (Fill()) {
      if (const void* lf = std::memchr(buf_.data(), '\n', end_)) {
        AddKept({buf_.data(), static_cast<std::size_t>(static_cast<const char*>(lf) - buf_.data())});
        pos_ = static_cast<const char*>(lf) - buf_.data() + 1;
        line = scratch_;
        return true;
      }
      AddKept({buf_.data(), end_});
      pos_ = end_ = 0;
    }
    line = scratch_;
    return true;
  }

  InputFile* file_ = nullptr;
  std::string_view memory_;
  std::vector<char> buf_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  bool done_ = false;
  std::string scratch_;
};

constexpr std::uint16_t kBad = 0x1000;

constexpr std::array<std::uint16_t, 256> MakeHexTable() {
  std::array<std::uint16_t, 256> t{};
  for (int c = 0; c < 256; ++c) {
    if (c >= '0' && c <= '9')
      t[c] = static_cast<std::uint16_t>(c - '0');
    else if (c >= 'a' && c <= 'f')
      t[c] = static_cast<std::uint16_t>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      t[c] = static_cast<std::uint16_t>(c - 'A' + 10);
    else
      t[c] = kBad;
  }
  return t;
}
constexpr std::array<std::uint16_t, 256> kHex = MakeHexTable();

inline unsigned Pair(const char* p) {
  return (kHex[static_cast<unsigned char>(p[0])] << 4) | kHex[static_cast<unsigned char>(p[1])];
}

// A field is read as "$" and its characters by the integer rule; this
// reports its failure with the same text.
[[noreturn]] void FieldError(std::string_view line, std::size_t index) {
  std::string text = "$";
  if (index < line.size()) text += line.substr(index, 2);
  throw ConversionError(InvalidIntegerMessage(text));
}

// The byte at 1-based column `col`: two hex digits, or the one present where
// the line ends inside the field.
inline unsigned Field(std::string_view line, std::size_t col) {
  std::size_t i = col - 1;
  unsigned v = kBad;
  if (i + 1 < line.size())
    v = Pair(line.data() + i);
  else if (i < line.size())
    v = kHex[static_cast<unsigned char>(line[i])];
  if (v > 0xFF) FieldError(line, i);
  return v;
}

struct Record {
  std::int64_t address;
  unsigned count;        // n, the number of data bytes
  std::size_t dataCol;   // column of the first data byte
};

// False for a line that is not an S1 or S2 record.
inline bool ReadHeader(std::string_view line, Record& r) {
  if (line.size() < 2 || line[0] != 'S' || (line[1] != '1' && line[1] != '2')) return false;
  // Fields are read left to right, so a bad one is always the first bad
  // one of the line.
  const unsigned c = Field(line, 3);
  const unsigned high = Field(line, 5);
  const unsigned middle = Field(line, 7);
  if (line[1] == '1') {
    r.address = (high << 8) | middle;
    r.count = (c - 3) & 0xFF;
    r.dataCol = 9;
  } else {
    const unsigned low = Field(line, 9);
    r.address = (high << 16) | (middle << 8) | low;
    r.count = (c - 4) & 0xFF;
    r.dataCol = 11;
  }
  return true;
}

void StoreData(std::string_view line, const Record& r, std::uint8_t* image, std::int64_t size,
               std::int64_t lowest) {
  std::int64_t at = r.address - lowest;
  std::size_t first = r.dataCol - 1;
  bool whole = first + 2 * std::size_t{r.count} <= line.size();
  if (whole && at >= 0 && at + r.count <= size) {
    const char* p = line.data() + first;
    std::uint8_t* out = image + at;
    unsigned bad = 0;
    for (unsigned k = 0; k < r.count; ++k) {
      unsigned v = Pair(p + 2 * k);
      bad |= v;
      out[k] = static_cast<std::uint8_t>(v);
    }
    if (bad <= 0xFF) return;
  }
  // Slow path: a cut or bad field, or bytes outside the image.
  for (unsigned k = 0; k < r.count; ++k) {
    unsigned v = Field(line, r.dataCol + 2 * k);
    std::int64_t index = at + k;
    if (index >= 0 && index < size) image[index] = static_cast<std::uint8_t>(v);
  }
}

}  // namespace

bool LoadMhxFile(State& state, const std::string& fileName) {
  bool failed = !sys::IsExistingFile(fileName);
  // Signed, with the highest address starting below zero, so that a record
  // without data at address 0 (last address -1) adds nothing.
  std::int64_t lowest = 0xFFFFFFFF;
  std::int64_t highest = -1;
  // A pipe or a device can be read only once: its text is kept for the
  // second pass.
  PageBuffer kept;
  std::size_t keptSize = 0;
  bool once = false;
  if (!failed) {
    InputFile file(fileName);
    if (!file.IsRegular()) {
      keptSize = ReadToEnd(file, kept);
      once = true;
    }
    LineReader reader = once ? LineReader(std::string_view(kept.Data(), keptSize)) : LineReader(file);
    std::string_view line;
    Record r;
    while (reader.Next(line)) {
      if (!ReadHeader(line, r)) continue;
      lowest = std::min(lowest, r.address);
      highest = std::max(highest, r.address + std::int64_t{r.count} - 1);
    }
    failed = highest < lowest;
  }
  if (!failed) {
    std::int64_t size = highest - lowest + 1;
    try {
      state.ByteImage.Reallocate(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    if (!failed) {
      std::memset(state.ByteImage.data(), 0xFF, static_cast<std::size_t>(size));
      std::optional<InputFile> file;
      if (!once) file.emplace(fileName);
      LineReader reader = once ? LineReader(std::string_view(kept.Data(), keptSize)) : LineReader(*file);
      std::string_view line;
      Record r;
      while (reader.Next(line))
        if (ReadHeader(line, r)) StoreData(line, r, state.ByteImage.data(), size, lowest);
    }
  }
  if (failed) state.OutputLines->Add("Error while Load-MHX-File");
  return !failed;
}

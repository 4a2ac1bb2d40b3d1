#include "records/LineReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t kBlock = 1 << 20;

}  // namespace

LineReader::LineReader(ReadFn read, std::uint64_t sizeHint)
    : read_(std::move(read)), buf_(static_cast<std::size_t>(std::clamp<std::uint64_t>(sizeHint + 1, 4096, kBlock))) {}

LineReader::LineReader(std::string_view text)
    : read_([text](char* buffer, std::size_t n) mutable {
        std::size_t got = std::min(n, text.size());
        std::memcpy(buffer, text.data(), got);
        text.remove_prefix(got);
        return got;
      }),
      buf_(std::clamp<std::size_t>(text.size() + 1, 4096, kBlock)) {}

bool LineReader::Next(std::string_view& line) {
  if (done_) return false;
  if (pos_ == end_ && !Fill()) return Stop();
  if (buf_[pos_] == 0x1A) return Stop();
  ++lineNumber_;
  for (;;) {
    if (const void* lf = std::memchr(buf_.data() + pos_, '\n', end_ - pos_)) {
      std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - buf_.data());
      line = Trimmed({buf_.data() + pos_, at - pos_});
      pos_ = at + 1;
      return true;
    }
    if (eof_) {
      line = Trimmed({buf_.data() + pos_, end_ - pos_});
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

std::string_view LineReader::Stripped(std::string_view line) {
  if (line.data() == scratch_.data() || !std::memchr(line.data(), '\r', line.size())) return line;
  stripped_.clear();
  for (char c : line)
    if (c != '\r') stripped_ += c;
  return stripped_;
}

bool LineReader::Stop() {
  done_ = true;
  return false;
}

bool LineReader::Fill() {
  if (eof_) return false;
  if (pos_ == end_) pos_ = end_ = 0;
  std::size_t got = read_(buf_.data() + end_, buf_.size() - end_);
  if (got == 0) eof_ = true;
  end_ += got;
  return got > 0;
}

std::string_view LineReader::Trimmed(std::string_view raw) {
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  return raw;
}

void LineReader::AddKept(std::string_view raw) {
  for (char c : raw) {
    if (c == '\r') continue;
    ++longLength_;
    if (scratch_.size() < kKeep) scratch_ += c;
  }
}

// A line longer than the whole buffer: its start is kept, without CRs, and
// the rest skipped.
bool LineReader::LongLine(std::string_view& line) {
  scratch_.clear();
  longLength_ = 0;
  AddKept({buf_.data(), end_});
  pos_ = end_ = 0;
  while (Fill()) {
    if (const void* lf = std::memchr(buf_.data(), '\n', end_)) {
      std::size_t at = static_cast<std::size_t>(static_cast<const char*>(lf) - buf_.data());
      AddKept({buf_.data(), at});
      pos_ = at + 1;
      line = scratch_;
      return true;
    }
    AddKept({buf_.data(), end_});
    pos_ = end_ = 0;
  }
  line = scratch_;
  return true;
}

#include "records/LineReader.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/System.h"

namespace {

constexpr std::size_t kBlock = 1 << 20;
// Room before a block read ahead for the end of the line before it; a
// longer end (a line of over 64 KiB) goes the way of a file read in turn.
constexpr std::size_t kHead = 64 << 10;

}  // namespace

// One read at a time on a thread of its own: the copy of a block from the
// system's cache costs about as much as reading its records, and the two
// then overlap.
class LineReader::Prefetch {
 public:
  explicit Prefetch(ReadFn& read) : read_(read), thread_([this] { Run(); }) {}
  Prefetch(const Prefetch&) = delete;
  Prefetch& operator=(const Prefetch&) = delete;
  ~Prefetch() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }

  void Start(char* buffer, std::size_t n) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      buffer_ = buffer;
      size_ = n;
      asked_ = true;
      done_ = false;
    }
    changed_.notify_all();
  }

  // What the read gave; its exception (a read error, the memory guard) is
  // thrown here.
  std::size_t Wait() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return done_; });
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
    return got_;
  }

 private:
  void Run() {
    sys::TakeNoSignals();
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return asked_ || quit_; });
      if (quit_) return;
      asked_ = false;
      lock.unlock();
      std::size_t got = 0;
      std::exception_ptr error;
      try {
        got = read_(buffer_, size_);
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      got_ = got;
      error_ = error;
      done_ = true;
      changed_.notify_all();
    }
  }

  ReadFn& read_;
  std::mutex mutex_;
  std::condition_variable changed_;
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
  bool asked_ = false;
  bool done_ = false;
  bool quit_ = false;
  std::size_t got_ = 0;
  std::exception_ptr error_;
  std::thread thread_;  // last: it starts once the rest is made
};

LineReader::LineReader(ReadFn read, std::uint64_t sizeHint, bool readAhead)
    : read_(std::move(read)) {
  if (!readAhead) {
    buf_.Make(static_cast<std::size_t>(std::clamp<std::uint64_t>(sizeHint + 1, 4096, kBlock)));
    return;
  }
  buf_.Make(kHead + kBlock);
  spare_.Make(kHead + kBlock);
  pos_ = end_ = kHead;
  prefetch_ = std::make_unique<Prefetch>(read_);
  prefetch_->Start(spare_.data() + kHead, kBlock);
}

LineReader::~LineReader() = default;

LineReader::LineReader(std::string_view text)
    : read_([text](char* buffer, std::size_t n) mutable {
        std::size_t got = std::min(n, text.size());
        std::memcpy(buffer, text.data(), got);
        text.remove_prefix(got);
        return got;
      }) {
  buf_.Make(std::clamp<std::size_t>(text.size() + 1, 4096, kBlock));
}

bool LineReader::Next(std::string_view& line) {
  if (done_) return false;
  if (pos_ == end_ && !Fill()) return Stop();
  if (std::exchange(skipLf_, false) && buf_.data()[pos_] == '\n' && ++pos_ == end_ && !Fill()) return Stop();
  if (buf_.data()[pos_] == 0x1A) return Stop();
  ++lineNumber_;
  for (;;) {
    const void* lf = std::memchr(buf_.data() + pos_, '\n', end_ - pos_);
    if (bareCrEnds_) {
      const char* line0 = buf_.data() + pos_;
      const std::size_t before = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - line0) : end_ - pos_;
      if (const void* found = std::memchr(line0, '\r', before)) {
        const char* cr = static_cast<const char*>(found);
        const char* const stop = buf_.data() + end_;
        // Whether an LF follows a CR last in the block is known only once
        // the next block is in.
        if (cr + 1 < stop || eof_) {
          line = {line0, static_cast<std::size_t>(cr - line0)};
          pos_ = static_cast<std::size_t>(cr - buf_.data()) + 1;
          if (cr + 1 < stop && cr[1] == '\n') ++pos_;
          return true;
        }
        lf = nullptr;
      }
    }
    if (lf) {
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
    if (prefetch_) {
      Fill();
      continue;
    }
    if (pos_ > 0) {
      std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
      end_ -= pos_;
      pos_ = 0;
    }
    if (end_ == buf_.size) return LongLine(line);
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
  if (prefetch_) return FillAhead();
  if (pos_ == end_) pos_ = end_ = 0;
  std::size_t got = read_(buf_.data() + end_, buf_.size - end_);
  if (got == 0) eof_ = true;
  end_ += got;
  return got > 0;
}

// The block read ahead follows the end of the line before it, which is
// copied into the room in front of it; the next block is asked for at once.
bool LineReader::FillAhead() {
  const std::size_t partial = end_ - pos_;
  const std::size_t got = prefetch_->Wait();
  if (got == 0) {
    eof_ = true;
    prefetch_.reset();
    return false;
  }
  if (partial > kHead) {
    StopReadingAhead(got);
    return true;
  }
  std::memcpy(spare_.data() + kHead - partial, buf_.data() + pos_, partial);
  std::swap(buf_, spare_);
  pos_ = kHead - partial;
  end_ = kHead + got;
  prefetch_->Start(spare_.data() + kHead, kBlock);
  return true;
}

// From here on the file is read in turn, the block already read first.
void LineReader::StopReadingAhead(std::size_t got) {
  pending_.assign(spare_.data() + kHead, got);
  prefetch_.reset();
  spare_ = Block();
  read_ = [this, read = std::move(read_)](char* buffer, std::size_t n) {
    if (pendingAt_ == pending_.size()) return read(buffer, n);
    const std::size_t take = std::min(n, pending_.size() - pendingAt_);
    std::memcpy(buffer, pending_.data() + pendingAt_, take);
    pendingAt_ += take;
    return take;
  };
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
  const bool endsAtCr = bareCrEnds_ && buf_.data()[end_ - 1] == '\r';
  pos_ = end_ = 0;
  if (endsAtCr) {
    skipLf_ = true;
    line = scratch_;
    return true;
  }
  while (Fill()) {
    const void* lf = std::memchr(buf_.data(), '\n', end_);
    if (bareCrEnds_) {
      const std::size_t before = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - buf_.data()) : end_;
      // The line ends at the CR; an LF right after it ends no other line
      // (one in the next block makes an empty line, which reads as nothing).
      if (const void* cr = std::memchr(buf_.data(), '\r', before)) {
        const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(cr) - buf_.data());
        AddKept({buf_.data(), at});
        pos_ = at + 1;
        if (pos_ < end_ && buf_.data()[pos_] == '\n') ++pos_;
        skipLf_ = pos_ == end_;
        line = scratch_;
        return true;
      }
    }
    if (lf) {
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

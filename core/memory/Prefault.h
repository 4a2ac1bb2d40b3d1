#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

// Takes the pages of a fresh block on a thread of its own, ahead of the
// loop that fills it, so that the system zeroes them on the other core;
// never more than kAhead past what is filled, so that room made for more
// than comes is not taken. No byte of the block is written here. Stopped,
// and waited for, before the block moves or goes.
class Prefault {
 public:
  static constexpr std::size_t kAhead = std::size_t{16} << 20;

  Prefault(char* data, std::size_t bytes);
  Prefault(const Prefault&) = delete;
  Prefault& operator=(const Prefault&) = delete;
  ~Prefault() { Stop(); }

  // The bytes filled so far.
  void Reached(std::size_t filled) { reached_.store(filled, std::memory_order_relaxed); }
  void Stop();

 private:
  std::atomic<bool> stop_{false};
  std::atomic<std::size_t> reached_{0};
  std::thread thread_;
};

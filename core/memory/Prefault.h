#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

// Takes the pages of a fresh block on a thread of its own, ahead of the
// loop that fills it, so that the system zeroes them on the other core.
// No byte of the block is written here. Stopped, and waited for, before
// the block moves or goes.
class Prefault {
 public:
  Prefault(char* data, std::size_t bytes);
  Prefault(const Prefault&) = delete;
  Prefault& operator=(const Prefault&) = delete;
  ~Prefault() { Stop(); }

  void Stop();

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

/*
 * Populates a block's pages in 2 MiB steps on its own thread, sleeping while it is kAhead or more
 * beyond the mark in reached_.
 */
#include "memory/Prefault.h"

#include <chrono>

#include "platform/System.h"

namespace {

// A stop request is seen within one step.
constexpr std::size_t kStep = std::size_t{2} << 20;

}  // namespace

Prefault::Prefault(char* data, std::size_t bytes)
    : thread_([this, data, bytes] {
        sys::TakeNoSignals();
        for (std::size_t done = 0; done < bytes && !stop_.load(std::memory_order_relaxed);) {
          // With nothing filled it waits at 16 MiB; Reached(2 MiB) lets one more step go.
          if (done >= reached_.load(std::memory_order_relaxed) + kAhead) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            continue;
          }
          const std::size_t step = bytes - done < kStep ? bytes - done : kStep;
          if (!sys::PopulatePages(data + done, step)) return;
          done += step;
        }
      }) {}

void Prefault::Stop() {
  stop_ = true;
  // Not joinable after the first join, so the destructor may follow an explicit Stop.
  if (thread_.joinable()) thread_.join();
}

#include "memory/Prefault.h"

#include "platform/System.h"

namespace {

// A stop request is seen within one step.
constexpr std::size_t kStep = std::size_t{2} << 20;

}  // namespace

Prefault::Prefault(char* data, std::size_t bytes)
    : thread_([this, data, bytes] {
        for (std::size_t done = 0; done < bytes && !stop_.load(std::memory_order_relaxed); done += kStep)
          if (!sys::PopulatePages(data + done, bytes - done < kStep ? bytes - done : kStep)) return;
      }) {}

void Prefault::Stop() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

#include "listing/Blocks.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include "platform/System.h"

namespace {

// A text of fewer bytes is made on the writing thread alone.
constexpr unsigned long long kParallelFrom = 8ULL << 20;

}  // namespace

unsigned BlockWorkers(unsigned long long bytes) {
  const unsigned cores = std::thread::hardware_concurrency();
  if (bytes < kParallelFrom || cores < 2) return 0;
  return std::min(cores - 1, 4u);
}

void WriteBlocksInOrder(std::size_t blocks, unsigned workers,
                        const std::function<std::size_t(std::size_t block, std::vector<char>& buffer)>& make,
                        ChunkWriter& out) {
  const std::size_t ring = 2 * workers;
  struct Slot {
    std::vector<char> buffer;
    std::size_t used = 0;
    std::size_t block = SIZE_MAX;  // the block it holds, once made
  };
  std::vector<Slot> slots(ring);
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;      // the next block a worker takes
  std::size_t written = 0;   // blocks written so far
  bool stopping = false;
  std::exception_ptr failure;  // a worker's, such as no memory for its block
  auto work = [&] {
    sys::TakeNoSignals();
    try {
      for (;;) {
        std::size_t block;
        {
          std::unique_lock lock(mutex);
          // A block's slot is free once the block `ring` before it is written.
          changed.wait(lock, [&] { return stopping || next >= blocks || next < written + ring; });
          if (stopping || next >= blocks) return;
          block = next++;
        }
        Slot& slot = slots[block % ring];
        const std::size_t used = make(block, slot.buffer);
        {
          std::lock_guard lock(mutex);
          slot.used = used;
          slot.block = block;
        }
        changed.notify_all();
      }
    } catch (...) {
      {
        std::lock_guard lock(mutex);
        if (!failure) failure = std::current_exception();
        stopping = true;
      }
      changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  auto finish = [&] {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    changed.notify_all();
    for (std::thread& t : threads) t.join();
  };
  try {
    for (unsigned w = 0; w < workers; ++w) threads.emplace_back(work);
    for (std::size_t block = 0; block < blocks; ++block) {
      Slot& slot = slots[block % ring];
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return slot.block == block || failure; });
        if (failure) std::rethrow_exception(failure);
      }
      out.PutWhole(std::string_view(slot.buffer.data(), slot.used));
      {
        std::lock_guard lock(mutex);
        ++written;
      }
      changed.notify_all();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

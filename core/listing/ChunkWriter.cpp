/*
 * Gathers text in one buffer and passes it to the sink when more does not fit; the owner must call
 * Flush at the end, as destruction sends nothing.
 */
#include "listing/ChunkWriter.h"

#include <algorithm>
#include <cstring>

ChunkWriter::ChunkWriter(const TextSink& sink, std::size_t chunk)
    : sink_(sink), chunk_(chunk), buffer_(new char[chunk + kSlack]) {}

char* ChunkWriter::Room(std::size_t n) {
  // Flushing first keeps the n bytes contiguous; the slack past chunk_ is not counted here.
  if (used_ + n > chunk_) Flush();
  return buffer_.get() + used_;
}

void ChunkWriter::Put(std::string_view text) {
  while (!text.empty()) {
    if (used_ == chunk_) Flush();
    std::size_t take = std::min(text.size(), chunk_ - used_);
    std::memcpy(buffer_.get() + used_, text.data(), take);
    used_ += take;
    text.remove_prefix(take);
  }
}

void ChunkWriter::Blanks(std::size_t n) {
  while (n > 0) {
    if (used_ == chunk_) Flush();
    std::size_t take = std::min(n, chunk_ - used_);
    std::memset(buffer_.get() + used_, ' ', take);
    used_ += take;
    n -= take;
  }
}

void ChunkWriter::Flush() {
  if (used_ == 0) return;
  std::size_t n = used_;
  // Reset before the call, so a sink that throws does not leave this text to be sent again.
  used_ = 0;
  sink_(std::string_view(buffer_.get(), n));
}

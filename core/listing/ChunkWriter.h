#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// Receives text in chunks, in order.
using TextSink = std::function<void(std::string_view)>;

// Collects text in one reused buffer and hands it on in chunks of about
// `chunk` bytes; lines of any length pass through in pieces.
class ChunkWriter {
 public:
  explicit ChunkWriter(const TextSink& sink, std::size_t chunk = std::size_t{1} << 20);
  ChunkWriter(const ChunkWriter&) = delete;
  ChunkWriter& operator=(const ChunkWriter&) = delete;
  ~ChunkWriter() = default;

  // Room for n more bytes (n <= chunk), and kSlack bytes after them that a
  // writer may write over (sixteen values at a time write past a line's
  // last); Commit how many were written.
  static constexpr std::size_t kSlack = 256;
  char* Room(std::size_t n);
  void Commit(std::size_t n) { used_ += n; }
  void Put(std::string_view text);
  // Text made elsewhere, handed on as it is after what is held.
  void PutWhole(std::string_view text) {
    Flush();
    if (!text.empty()) sink_(text);
  }
  void Blanks(std::size_t n);
  void Flush();
  std::size_t Chunk() const { return chunk_; }

 private:
  const TextSink& sink_;
  std::size_t chunk_;
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
};

// A line longer than a chunk: its blanks, then its text in pieces of half a
// chunk, each put by `append(from, to, text)`, then its end.
template <typename Append>
void PutLongLine(ChunkWriter& out, std::size_t indent, std::size_t length, std::string_view lineEnd, Append&& append) {
  const std::size_t piece = out.Chunk() / 2;
  out.Blanks(std::min(indent, length));
  std::string part;
  for (std::size_t at = indent; at < length; at += piece) {
    part.clear();
    append(at, std::min(length, at + piece), part);
    out.Put(part);
  }
  out.Put(lineEnd);
}

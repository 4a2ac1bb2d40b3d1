#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "PageBuffer.h"

// The bytes of the last successful load. Resizing never initialises the new
// bytes: every loader fills what it sizes.
class Bytes {
 public:
  Bytes() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const std::uint8_t* data() const { return reinterpret_cast<const std::uint8_t*>(buffer_.Data()); }
  std::uint8_t* data() { return reinterpret_cast<std::uint8_t*>(buffer_.Data()); }
  std::uint8_t operator[](std::size_t i) const { return data()[i]; }

  // Replaces the content with n uninitialised bytes. Throws std::bad_alloc
  // and keeps the old content when the memory cannot be had.
  void Reallocate(std::size_t n);
  // Keeps the first n bytes (n <= size()).
  void Truncate(std::size_t n) { size_ = n < size_ ? n : size_; }
  void Assign(std::span<const std::uint8_t> bytes);
  // Takes over the first `size` bytes of a filled buffer.
  void Adopt(PageBuffer&& buffer, std::size_t size) {
    buffer_ = std::move(buffer);
    size_ = size;
  }
  std::vector<std::uint8_t> ToVector() const { return {data(), data() + size_}; }

 private:
  PageBuffer buffer_;
  std::size_t size_ = 0;
};

// An ordered list of text lines held in one buffer: every line is stored
// followed by CR LF, so the whole list is already the text of a file, and an
// offset table marks where each line ends. Lines may hold any byte.
class TextLines {
 public:
  TextLines() = default;
  TextLines(const TextLines&) = delete;
  TextLines& operator=(const TextLines&) = delete;
  TextLines(TextLines&& other) noexcept = default;
  TextLines& operator=(TextLines&& other) noexcept = default;

  std::size_t Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  // Line i without its CR LF.
  std::string_view Line(std::size_t i) const;
  // All lines, each followed by CR LF.
  std::string_view Text() const { return {text_.Data(), size_}; }

  void Clear();
  void Add(std::string_view line);
  // Lines [first, end) are raw bytes (a binary preview), not text: a log
  // shows them byte by byte whatever they hold.
  void MarkRaw(std::size_t first, std::size_t end) {
    rawFirst_ = first;
    rawEnd_ = end;
  }
  bool IsRaw(std::size_t i) const { return i >= rawFirst_ && i < rawEnd_; }
  // Adds `indent` blanks and then the text as one line.
  void AddIndented(std::size_t indent, std::string_view text);
  std::vector<std::string> ToVector() const;

  // For generators that know their size: reserve room, write the bytes of a
  // line through Extend, then EndLine. Extend's pointer is valid for
  // `room` bytes; only `used` of them (given to Commit) count.
  void Reserve(std::size_t textBytes, std::size_t lines);
  char* Extend(std::size_t room);
  void Commit(std::size_t used) { size_ += used; }
  void EndLine();

 private:
  std::size_t* Ends() const { return reinterpret_cast<std::size_t*>(ends_.Data()); }

  PageBuffer text_;
  std::size_t size_ = 0;
  // Offset just past each line's CR LF.
  PageBuffer ends_;
  std::size_t count_ = 0;
  std::size_t rawFirst_ = 0;
  std::size_t rawEnd_ = 0;
};

// The window's log area as the core sees it. AppendAll receives the list
// itself so that a view can show it without copying; the core never changes
// a list while a log area holds it (see State::EmptyOutputLines).
class LogArea {
 public:
  virtual ~LogArea() = default;
  virtual void Clear() = 0;
  virtual void Append(std::string_view line) = 0;
  virtual void AppendAll(std::shared_ptr<const TextLines> lines) = 0;
};

// A log area that keeps nothing, for callers that only want OutputLines.
class NullLog final : public LogArea {
 public:
  void Clear() override {}
  void Append(std::string_view) override {}
  void AppendAll(std::shared_ptr<const TextLines>) override {}
};

// The texts a command reads when it runs; the two numbers stay text until
// the command parses them.
struct ConversionSettings {
  std::string InputFile;
  std::string OutputFile;
  std::string Spaces = "10";
  std::string ValuesPerLine = "16";
};

// The program-wide state, in one object so that each front end (and each
// test) owns a fresh one.
struct State {
  State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Bytes ByteImage;
  std::shared_ptr<TextLines> OutputLines;
  std::string ArrayName = "My_Array";
  bool OverwriteFlag = false;
  ConversionSettings Settings;
  LogArea* Log;

  // Empties OutputLines. A list that a log area still shows is left to it
  // and replaced by a new one.
  void EmptyOutputLines();

 private:
  NullLog nullLog_;
};

#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "image/ImageView.h"
#include "image/Words.h"
#include "listing/LineSource.h"

// Lines of an image's words made on demand: lines before, then for each
// run of words an optional line of its own (a memory file's @ADDRESS) and
// its value lines, then lines after. Every word is written as the prefix
// and its hexadecimal digits, most significant first, words of a line
// separated; a value line may begin with its first word's index (a MIF
// line's "ADDRESS : "). Nothing of the text is held.
class WordText : public LineSource {
 public:
  struct Form {
    WordShape words;
    std::string_view prefix;      // before each word's digits
    std::string_view separator;   // between two words of a line
    std::string_view linePrefix;  // after the indent of a value line
    std::string_view moreSuffix;  // the end of a value line that is not the last
    std::string_view lastSuffix;  // the end of the text's last value line
    // Not 0: a value line begins with the index of its first word in this
    // many hex digits and " : ".
    unsigned labelDigits = 0;
  };
  struct Run {
    std::uint64_t offset = 0;  // of its first byte in the image
    std::uint64_t bytes = 0;   // whole words
    std::string head;          // a line before its words; empty: none
    std::uint64_t label = 0;   // the index its first word is labelled with
  };

  WordText(const Form& form, ImageView image, std::vector<Run> runs, std::size_t indent, std::size_t perLine);
  // The whole image as one run, between `head` and `tail` lines.
  static std::shared_ptr<WordText> OfImage(const Form& form, ImageView image, std::size_t indent, std::size_t perLine,
                                           std::vector<std::string> head, std::vector<std::string> tail);
  void SetHead(std::vector<std::string> lines) { head_ = std::move(lines); }
  void SetTail(std::vector<std::string> lines) { tail_ = std::move(lines); }

  std::size_t Count() const override { return head_.size() + runLines_ + tail_.size(); }
  std::size_t LineLength(std::size_t i) const override;
  std::size_t Longest() const override;
  void AppendPart(std::size_t i, std::size_t from, std::size_t to, std::string& out) const override;
  std::uint64_t TextBytes(std::size_t first, std::size_t end, std::size_t lineEnd) const override;
  void Write(std::size_t first, std::size_t end, std::string_view lineEnd, ChunkWriter& out) const override;

 private:
  struct Piece {
    Run run;
    std::size_t firstLine;  // within the runs' lines
    std::uint64_t words;
    std::size_t Lines(std::size_t per) const {
      return (run.head.empty() ? 0 : 1) + static_cast<std::size_t>((words + per - 1) / per);
    }
  };
  // What line i is: a fixed text, or `count` words from `word` of a piece.
  struct Where {
    const std::string* text = nullptr;
    const Piece* piece = nullptr;
    std::uint64_t word = 0;
    std::size_t count = 0;
    bool last = false;  // the text's last value line
  };
  Where Locate(std::size_t i) const;
  std::size_t ValueLineLength(std::size_t count, bool last) const;
  std::size_t Entry() const { return form_.prefix.size() + 2 * form_.words.bytes; }
  // Words [from, from + count) of the piece, the first without its
  // separator unless `separated`.
  char* PutWords(char* q, const Piece& piece, std::uint64_t from, std::size_t count, bool separated) const;
  char* PutLabel(char* q, std::uint64_t index) const;
  // Line i with its indent, without its end, at p (room for the longest).
  std::size_t PutLine(std::size_t i, char* p) const;
  // `lines` full value lines of the piece from `word` on, each with its end,
  // none the text's last; where they end.
  char* PutValueLines(const Piece& piece, std::uint64_t word, std::size_t lines, std::string_view lineEnd, char* q) const;

  Form form_;
  ImageView image_;
  std::size_t indent_;
  std::size_t per_;
  std::string lead_;  // the separator and the prefix
  std::vector<Piece> pieces_;
  std::size_t runLines_ = 0;
  std::uint64_t lastLine_ = 0;  // the last value line, within the runs' lines
  bool anyValues_ = false;
  std::vector<std::string> head_, tail_;
};

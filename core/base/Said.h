#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The fields of a command's request that a message can name. A layer
// below the session says which one it means; the session, which holds the
// switches, puts the switch's text there.
enum class Field : std::uint8_t {
  InputFile,
  Input,
  Verify,
  Range,
  Overlap,
  Checksum,
  Values,
  Word,
  Put,
  Pad,
  Swap,
  Family,
  Keep,
  Drop,
  Literal,
  Asm,
  Object,
  Static,
  Section,
  Type,
  Overwrite,  // the last: Catalog::Check counts up to it
};

// A text of the program's own that may name fields. Text quoted from a
// file or a command line stays as it is: a field is a mark beside the
// text, never a sequence inside it.
class Said {
 public:
  struct Mark {
    std::size_t at;
    Field field;
  };

  Said() = default;
  Said(std::string text) : text_(std::move(text)) {}
  Said(const char* text) : text_(text) {}

  Said& operator+=(std::string_view text) {
    text_ += text;
    return *this;
  }
  Said& operator+=(Field field) {
    marks_.push_back({text_.size(), field});
    return *this;
  }
  Said& operator+=(const Said& more) {
    for (const Mark& mark : more.marks_) marks_.push_back({text_.size() + mark.at, mark.field});
    text_ += more.text_;
    return *this;
  }

  // True when a field is still to be named.
  bool NamesFields() const { return !marks_.empty(); }
  // The text with each field's name put in its place.
  template <class Name>
  std::string Named(Name name) const {
    if (marks_.empty()) return text_;
    std::string out;
    std::size_t from = 0;
    for (const Mark& mark : marks_) {
      out.append(text_, from, mark.at - from);
      out += name(mark.field);
      from = mark.at;
    }
    out.append(text_, from);
    return out;
  }
  // The text alone: for a Said that names no field.
  const std::string& Plain() const { return text_; }
  bool empty() const { return text_.empty() && marks_.empty(); }

 private:
  std::string text_;
  std::vector<Mark> marks_;
};

inline Said operator+(Said said, std::string_view text) { return said += text; }
inline Said operator+(Said said, const std::string& text) { return said += std::string_view(text); }
inline Said operator+(Said said, const char* text) { return said += std::string_view(text); }
inline Said operator+(Said said, Field field) { return said += field; }
inline Said operator+(Said said, const Said& more) { return said += more; }
inline Said operator+(std::string text, Field field) { return Said(std::move(text)) += field; }
inline Said operator+(const char* text, Field field) { return Said(text) += field; }
inline Said operator+(std::string text, const Said& more) { return Said(std::move(text)) += more; }
inline Said operator+(const char* text, const Said& more) { return Said(text) += more; }
inline Said operator+(Field field, std::string_view text) { return (Said() += field) += text; }
inline Said operator+(Field field, const std::string& text) { return (Said() += field) += std::string_view(text); }
inline Said operator+(Field field, const char* text) { return (Said() += field) += std::string_view(text); }

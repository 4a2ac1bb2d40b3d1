#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// The literals that tell a Pascal declaration from a C one, and its values
// ready to copy: entry b is ", " + prefix + the two upper-case hex digits.
class ArrayStyle {
 public:
  static const ArrayStyle& Pascal();
  static const ArrayStyle& C();

  // The separator before every value but a line's first.
  static constexpr std::string_view kSeparator = ", ";

  std::string_view headerBefore;  // before the name
  std::string_view headerAfter;   // between the name and n
  std::string_view headerEnd;     // after n
  std::string_view open;
  std::string_view close;
  std::size_t further;            // width of one entry, ", $XX" or ", 0xXX"
  // Width of a line's first value, which has no separator.
  std::size_t First() const { return further - kSeparator.size(); }
  const char* Entry(std::uint8_t b) const { return table_.data() + b * further; }

 private:
  ArrayStyle(std::string_view before, std::string_view after, std::string_view end, std::string_view opening,
             std::string_view closing, std::string_view prefix);
  std::vector<char> table_;
};

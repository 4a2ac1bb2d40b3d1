/*
 * Turns the record commands' settings from text into ImageOptions. A setting that is absent leaves
 * the default from ImageOptions in place, and the first value refused ends the parse with a
 * ConversionError that names its option. Address serves both ends of the window, so they follow
 * the same rule.
 */
#include "records/ImageOptions.h"

#include "base/Errors.h"
#include "base/IntParse.h"
#include "base/Text.h"

namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// An address by the integer rule, as an unsigned 32-bit value: above
// 0x7FFFFFFF it is written in hexadecimal; a negative number is none.
std::uint32_t Address(std::string_view text) {
  text = TrimBlanks(text);
  const std::int32_t value = ParseInt(text);
  // The sign alone cannot decide: 0xFFFFFFFF comes back as -1 and is a good address, which the
  // cast below restores. Only a negative value whose text has a minus is refused.
  if (value < 0 && text.find('-') != std::string_view::npos)
    throw ConversionError("-range: takes addresses from 0 to 0xFFFFFFFF, not " + std::string(text));
  return static_cast<std::uint32_t>(value);
}

}  // namespace

ImageOptions ParseRecordSettings(const RecordSettings& settings) {
  ImageOptions options;
  if (settings.input) {
    const std::string format = LowerAscii(*settings.input);
    if (format == "mhx")
      options.format = InputFormat::Mhx;
    else if (format == "srec")
      options.format = InputFormat::Srec;
    else if (format == "ihex")
      options.format = InputFormat::Ihex;
    else
      throw ConversionError("'" + *settings.input + "' is not an input format; -input: takes mhx, srec or ihex");
  }
  options.verify = settings.verify;
  if (settings.fill) {
    const std::int32_t fill = ParseInt(*settings.fill);
    if (fill < 0 || fill > 255) throw ConversionError("-fill: takes 0 to 255, not " + *settings.fill);
    options.fill = static_cast<std::uint8_t>(fill);
  }
  if (settings.range) {
    const std::string_view range = *settings.range;
    // The split is at the first comma: "0x100, 0x1FF" gives 0x100 and 0x1FF, the blank trimmed by
    // Address.
    const std::size_t comma = range.find(',');
    if (comma == std::string_view::npos)
      throw ConversionError("'" + *settings.range + "' is no address window; -range: takes FIRST,LAST");
    AddressWindow window{Address(range.substr(0, comma)), Address(range.substr(comma + 1))};
    // Equal ends pass, since both are included: a window of one address.
    if (window.first > window.last)
      throw ConversionError("-range: FIRST " + HexText(window.first, 1) + " lies above LAST " + HexText(window.last, 1));
    options.window = window;
  }
  return options;
}

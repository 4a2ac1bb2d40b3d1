#include "session/Request.h"

#include <regex>

#include "base/Errors.h"
#include "base/SwitchNames.h"
#include "base/IntParse.h"
#include "base/Text.h"
#include "records/formats/Format.h"
#include "session/SwitchTable.h"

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
  if (value < 0 && text.find('-') != std::string_view::npos)
    throw ConversionError(std::string(kRangeSwitch.text) + " takes addresses from 0 to 0xFFFFFFFF, not " + std::string(text));
  return static_cast<std::uint32_t>(value);
}

constexpr unsigned kKnown = kLiteral | kStatic | kAlign | kSection | kType | kLength | kAddress;

bool IsTypeName(const std::string& text) {
  static const std::regex name("[A-Za-z_][A-Za-z0-9_]*( +[A-Za-z_][A-Za-z0-9_]*)*");
  return std::regex_match(text, name);
}

}  // namespace

ImageOptions ParseRecordOptions(const SwitchTexts& switches) {
  ImageOptions options;
  if (const std::string* input = switches.Get(kInputSwitch.text)) {
    options.format = FindFormat(*input);
    if (!options.format) {
      std::string list;
      const auto formats = Formats();
      for (std::size_t i = 0; i < formats.size(); ++i) {
        if (i > 0) list += i + 1 == formats.size() ? " or " : ", ";
        list += formats[i]->name;
      }
      throw ConversionError("'" + *input + "' is not an input format; " + std::string(kInputSwitch.text) + " takes " + list);
    }
  }
  options.verify = switches.Has(kVerifySwitch.text);
  if (const std::string* text = switches.Get(kFillSwitch.text)) {
    const std::int32_t fill = ParseInt(*text);
    if (fill < 0 || fill > 255) throw ConversionError(std::string(kFillSwitch.text) + " takes 0 to 255, not " + *text);
    options.fill = static_cast<std::uint8_t>(fill);
  }
  if (const std::string* text = switches.Get(kRangeSwitch.text)) {
    const std::string_view range = *text;
    const std::size_t comma = range.find(',');
    if (comma == std::string_view::npos)
      throw ConversionError("'" + *text + "' is no address window; " + std::string(kRangeSwitch.text) + " takes FIRST,LAST");
    AddressWindow window{Address(range.substr(0, comma)), Address(range.substr(comma + 1))};
    if (window.first > window.last)
      throw ConversionError(std::string(kRangeSwitch.text) + " FIRST " + HexText(window.first, 1) + " lies above LAST " + HexText(window.last, 1));
    options.window = window;
  }
  return options;
}

DeclarationOptions ParseDeclarationOptions(const SwitchTexts& switches) {
  DeclarationOptions options;
  options.literal = switches.Has(kLiteralSwitch.text);
  options.isStatic = switches.Has(kStaticSwitch.text);
  options.length = switches.Has(kLengthSwitch.text);
  options.address = switches.Has(kAddressSwitch.text);
  if (const std::string* text = switches.Get(kAlignSwitch.text)) {
    const std::int32_t align = ParseInt(*text);
    if (align <= 0 || align > (1 << 28) || (align & (align - 1)) != 0)
      throw ConversionError(std::string(kAlignSwitch.text) + " takes a power of two from 1 to 268435456, not " + *text);
    options.align = static_cast<std::uint32_t>(align);
  }
  if (const std::string* text = switches.Get(kSectionSwitch.text)) {
    options.section = *text;
    for (char c : options.section)
      if (static_cast<unsigned char>(c) <= 32 || c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 127)
        throw ConversionError("'" + *text + "' is no section name; " + std::string(kSectionSwitch.text) + " takes one without blanks, quotes or backslashes");
    if (options.section.empty()) throw ConversionError(std::string(kSectionSwitch.text) + " takes a section name, and the text is empty");
  }
  // A declaration switch of a language of this build's own: its text as given.
  for (const SwitchRow& row : Switches())
    if ((row.declaration & ~kKnown) != 0)
      if (const std::string* text = switches.Get(row.text)) options.added[row.text] = *text;
  if (const std::string* text = switches.Get(kTypeSwitch.text)) {
    if (!IsTypeName(*text)) throw ConversionError("'" + *text + "' is no type name; " + std::string(kTypeSwitch.text) + " takes one such as uint8_t");
    options.type = *text;
  }
  return options;
}

std::size_t CountOf(int value) { return value > 0 ? static_cast<std::size_t>(value) : 0; }

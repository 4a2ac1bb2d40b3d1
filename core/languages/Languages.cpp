/*
 * Matches names, types and section names against patterns that must cover the whole text, and
 * hands collected lines or word arrays to a TextLines as sources. The patterns are static, so each
 * is compiled once, on first use. Lines held by IndentedLines reach the output only through Flush,
 * so when it runs sets their place among other sources.
 */
#include <regex>
#include <vector>

#include "base/Errors.h"
#include "languages/Language.h"
#include "listing/IndentedText.h"

bool IsCIdentifier(const std::string& text) {
  static const std::regex name("[A-Za-z_][A-Za-z0-9_]*");
  return std::regex_match(text, name);
}

bool IsCharacterType(const std::string& text) {
  // The spelling is exact: "uint8_t" and "unsigned char" match, "std::uint8_t" does not.
  static const std::regex name("(signed |unsigned )?char|u?int(_least)?8_t");
  return std::regex_match(text, name);
}

void CheckMachOSection(const Said& form, const std::string& section) {
  static const std::regex both("[A-Za-z0-9_.]{1,16},[A-Za-z0-9_.]{1,16}");
  if (!section.empty() && !std::regex_match(section, both))
    throw ConversionError(form + " takes " + Field::Section +
                          " as segment,section of letters, digits, _ and . (16 at most each), such as __DATA,__const; '" +
                          section + "' is none");
}

void IndentedLines::Flush() {
  if (lines_.empty()) return;
  out_.AddSource(std::make_shared<IndentedText>(indent_, std::move(lines_)));
  // A moved-from vector's content is unspecified; clearing it lets further lines be collected.
  lines_.clear();
}

void AddWordArray(const RenderInput& input, const WordText::Form& form, std::vector<std::string> head,
                  std::vector<std::string> tail, std::size_t perLine, TextLines& out) {
  out.AddSource(WordText::OfImage(form, input.bytes.View(), input.indent, perLine, std::move(head), std::move(tail)),
                input.bytes.size());
}

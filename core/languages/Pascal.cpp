/*
 * Renders the image as a Pascal typed constant, followed by optional constants for the element
 * count, the address and the checksum. The array goes straight into the output, as a word array or
 * a byte listing, while the constants are collected apart and flushed last, so they follow it. The
 * element count and the value layout come from the word width alone.
 */
#include "base/Rows.h"
#include "base/Text.h"
#include "languages/Language.h"
#include "listing/Listing.h"

// Pascal: a typed constant "Name : Array[1..n] of byte = (...);".

namespace {

// The typed constant, then the constants.
void Render(const RenderInput& in, TextLines& out) {
  const DeclarationOptions& options = in.options;
  const std::size_t indent = in.indent;
  IndentedLines add{out, indent};
  const std::size_t n = in.bytes.size();
  const std::string& name = in.name;
  const WordShape& words = in.words;
  // Pascal's unsigned types of each width.
  const char* const kWordTypes[] = {"byte", "word", "", "longword", "", "", "", "qword"};
  // A given type replaces only the name; without one, 4-byte words take index 3, longword.
  const std::string type = !options.type.empty() ? options.type
                           : words.Wide()        ? std::string(kWordTypes[words.bytes - 1])
                                                 : std::string(kPascalLanguage.defaultType);
  // 64 bytes as 4-byte words give Array[1..16]; the length constant repeats this count, not the
  // byte count.
  const std::size_t elements = n / words.bytes;
  const std::string header = name + " : Array[1.." + std::to_string(elements) + "] of " + type + " =";
  if (words.Wide())
    AddWordArray(in, {words, "$", ", ", "", ",", ""}, {header, "("}, {");"}, in.perLine, out);
  else
    out.AddListing(Listing::ArrayWithHeader(ArrayStyle::Pascal(), in.bytes.View(), header, indent, in.perLine), n);
  if (options.length) add(name + "_length = " + std::to_string(elements) + ";");
  if (options.address) add(name + "_address = " + HexText(in.facts.address, 8, "$") + ";");
  // Two digits a byte: a 2-byte checksum asks for a width of 4.
  if (const auto& sum = in.facts.checksum) add(name + "_crc = " + HexText(sum->value, static_cast<int>(2 * sum->bytes), "$") + ";");
  add.Flush();
}

}  // namespace

TABULATRIX_ROW(Language, kPascalLanguage, 10);
const Language kPascalLanguage{.name = "pascal",
                               .style = ArrayStyle::Pascal,
                               .defaultType = "byte",
                               .takes = kType | kLength | kAddress,
                               .render = Render,
                               .command = "pas",
                               .commandWords = "pas",
                               .extensions = ".inc .pas"};

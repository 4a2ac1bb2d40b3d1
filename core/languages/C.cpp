#include <regex>

#include "base/Errors.h"
#include "base/Rows.h"
#include "base/Text.h"
#include "languages/AsmTargets.h"
#include "languages/Language.h"
#include "listing/Listing.h"

// C: a const array of unsigned char in braces, or with -literal in
// string-literal pieces, which compilers read far faster.

namespace {

// A string-literal piece holds this many bytes at most: a line of about
// 4 KB, far below what any compiler takes in one piece.
constexpr std::size_t kMostPerPiece = 1024;

// Character types that may be signed: a brace list's 0x80 to 0xFF do not
// fit them.
bool MayBeSigned(const std::string& text) {
  static const std::regex name("(signed )?char|int(_least|_fast)?8_t");
  return std::regex_match(text, name);
}

bool IsStdintName(const std::string& text) {
  static const std::regex name("u?int(_least|_fast)?(8|16|32|64)_t|u?intptr_t|u?intmax_t");
  return std::regex_match(text, name);
}

// Lines that only gcc and clang read.
void ForGnu(IndentedLines& add, std::initializer_list<std::string> lines) {
  add("#if defined(__GNUC__)");
  for (const std::string& line : lines) add(line);
  add("#endif");
}

// An object's constant after the array; `static` ones are marked as
// possibly unused, as C warns of an unused static constant.
void Constant(IndentedLines& add, const DeclarationOptions& options, const std::string& name, const std::string& value) {
  if (options.isStatic) ForGnu(add, {"__attribute__((unused))"});
  add(std::string(options.isStatic ? "static " : "") + "const unsigned long " + name + " = " + value + ";");
}

// The C declaration: the lines before the array (includes, attributes, the
// pragmas a long string needs), the array itself, then the constants.
void Render(const RenderInput& in, TextLines& out) {
  const DeclarationOptions& options = in.options;
  const std::size_t indent = in.indent;
  IndentedLines add{out, indent};
  const std::size_t n = in.bytes.size();
  const std::string& name = in.name;
  const WordShape& words = in.words;
  if (words.Wide() && options.literal)
    throw ConversionError(Field::Literal + " and " + Field::Word +
                          " do not go together: a string holds bytes");
  // An empty array cannot be a string: it keeps the braces.
  const bool literal = options.literal && n > 0;
  if (!options.asmTarget.empty()) {
    // The assembler form is a form of its own: the string-literal one and
    // static storage have no meaning there.
    if (options.literal)
      throw ConversionError(Field::Literal + " and " + Field::Asm +
                            " are two forms of the array; give one");
    if (options.isStatic)
      throw ConversionError(Field::Static + " does not apply to the " + Field::Asm +
                            " form: an assembler object is global");
    RenderAsm(*FindAsmTarget(options.asmTarget), in, out);
    return;
  }
  // A word's type is the user's to choose; its width is then their promise.
  const std::string type = !options.type.empty() ? options.type
                           : words.Wide()        ? "uint" + std::to_string(words.Bits()) + "_t"
                                                 : std::string(kCLanguage.defaultType);
  if (options.literal && !IsCharacterType(type))
    throw ConversionError(Field::Literal + " needs a character type such as uint8_t; '" + type +
                          "' is none");
  if (!literal && !words.Wide() && MayBeSigned(type))
    throw ConversionError(Field::Type + type +
                          " may not hold the values 0x80 to 0xFF of a brace list; use " + Field::Literal);
  if (IsStdintName(type)) add("#include <stdint.h>");
  if (literal)
    ForGnu(add, {"#pragma GCC diagnostic push", "#pragma GCC diagnostic ignored \"-Woverlength-strings\""});
  if (options.align) {
    const std::string a = std::to_string(options.align);
    add("#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L");
    // The type's own as well: of several, the strictest holds, and one
    // below the type's own alignment is an error.
    add("_Alignas(" + a + ") _Alignas(" + type + ")");
    add("#elif defined(__GNUC__)");
    add("__attribute__((aligned(" + a + ")))");
    add("#endif");
  }
  if (!options.section.empty()) ForGnu(add, {"__attribute__((section(\"" + options.section + "\")))"});
  if (options.isStatic) ForGnu(add, {"__attribute__((unused))"});
  if (literal) {
    // The string fills the array exactly, with no room for a terminating
    // zero; newer compilers want that said.
    add("#if defined(__has_attribute)");
    add("#if __has_attribute(nonstring)");
    add("__attribute__((nonstring))");
    add("#endif");
    add("#endif");
  }
  const std::size_t elements = n / words.bytes;
  const std::string header =
      std::string(options.isStatic ? "static " : "") + "const " + type + " " + name + "[" + std::to_string(elements) + "] =";
  std::size_t per = in.perLine;
  if (literal && (per == 0 || per > kMostPerPiece)) per = kMostPerPiece;
  add.Flush();
  if (words.Wide())
    AddWordArray(in, {words, "0x", ", ", "", ",", ""}, {header, "{"}, {"};"}, per, out);
  else
    out.AddListing(
        Listing::ArrayWithHeader(literal ? ArrayStyle::CLiteral() : ArrayStyle::C(), in.bytes.View(), header, indent, per),
        n);
  if (literal) ForGnu(add, {"#pragma GCC diagnostic pop"});
  if (options.length) Constant(add, options, name + "_length", std::to_string(elements) + "UL");
  if (options.address) Constant(add, options, name + "_address", HexText(in.facts.address, 8) + "UL");
  if (const auto& sum = in.facts.checksum)
    Constant(add, options, name + "_crc", HexText(sum->value, static_cast<int>(2 * sum->bytes)) + "UL");
  add.Flush();
}

// -obj:'s file, -asm:'s source, -literal's pieces and its own braces.
constexpr LanguageForm kForms[] = {{"object", ".o .obj"}, {"asm", ".s"}, {"literal", ".c"}, {"braces", ".c"}};

}  // namespace

TABULATRIX_ROW(Language, kCLanguage, 20);
const Language kCLanguage{.name = "c",
                          .style = ArrayStyle::C,
                          .defaultType = "unsigned char",
                          .takes = kLiteral | kStatic | kAlign | kSection | kType | kLength | kAddress | kAsm | kObject,
                          .render = Render,
                          .command = "c",
                          .commandWords = "C",
                          .extensions = ".c .h",
                          .forms = kForms};

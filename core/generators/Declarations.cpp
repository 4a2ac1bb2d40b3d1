#include "generators/Declarations.h"

#include <regex>

#include "base/Errors.h"
#include "base/IntParse.h"
#include "base/Text.h"
#include "listing/ArrayStyle.h"
#include "listing/Listing.h"

namespace {

// A string-literal piece holds this many bytes at most: a line of about
// 4 KB, far below what any compiler takes in one piece.
constexpr std::size_t kMostPerPiece = 1024;

bool IsTypeName(const std::string& text) {
  static const std::regex name("[A-Za-z_][A-Za-z0-9_]*( +[A-Za-z_][A-Za-z0-9_]*)*");
  return std::regex_match(text, name);
}

// Types one byte wide, which a string can initialize.
bool IsCharacterType(const std::string& text) {
  static const std::regex name("(signed |unsigned )?char|u?int(_least)?8_t");
  return std::regex_match(text, name);
}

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

struct Lines {
  State& state;
  std::string indent;
  void operator()(const std::string& line) const { state.OutputLines->Add(indent + line); }
};

// Lines that only gcc and clang read.
void ForGnu(const Lines& add, std::initializer_list<std::string> lines) {
  add("#if defined(__GNUC__)");
  for (const std::string& line : lines) add(line);
  add("#endif");
}

// An object's constant after the array; `static` ones are marked as
// possibly unused, as C warns of an unused static constant.
void Constant(const Lines& add, const DeclarationOptions& options, const std::string& name, const std::string& value) {
  if (options.isStatic) ForGnu(add, {"__attribute__((unused))"});
  add(std::string(options.isStatic ? "static " : "") + "const unsigned long " + name + " = " + value + ";");
}

}  // namespace

DeclarationOptions ParseDeclarationSettings(const DeclarationSettings& settings) {
  DeclarationOptions options;
  options.literal = settings.literal;
  options.isStatic = settings.isStatic;
  options.length = settings.length;
  options.address = settings.address;
  if (settings.align) {
    const std::int32_t align = ParseInt(*settings.align);
    if (align <= 0 || align > (1 << 28) || (align & (align - 1)) != 0)
      throw ConversionError("-align: takes a power of two from 1 to 268435456, not " + *settings.align);
    options.align = static_cast<std::uint32_t>(align);
  }
  if (settings.section) {
    options.section = *settings.section;
    for (char c : options.section)
      if (static_cast<unsigned char>(c) <= 32 || c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 127)
        throw ConversionError("'" + *settings.section +
                              "' is no section name; -section: takes one without blanks, quotes or backslashes");
    if (options.section.empty()) throw ConversionError("-section: takes a section name, and the text is empty");
  }
  if (settings.type) {
    if (!IsTypeName(*settings.type))
      throw ConversionError("'" + *settings.type + "' is no type name; -type: takes one such as uint8_t");
    options.type = *settings.type;
  }
  return options;
}

void MakeDeclaredCArray(State& state, int spaces, int perLine, const DeclarationOptions& options) {
  const std::size_t indent = spaces > 0 ? static_cast<std::size_t>(spaces) : 0;
  const Lines add{state, std::string(indent, ' ')};
  const std::size_t n = state.ByteImage.size();
  const std::string& name = state.ArrayName;
  // An empty array cannot be a string: it keeps the braces.
  const bool literal = options.literal && n > 0;
  const std::string type = options.type.empty() ? "unsigned char" : options.type;
  if (options.literal && !IsCharacterType(type))
    throw ConversionError("-literal needs a character type such as uint8_t; '" + type + "' is none");
  if (!literal && MayBeSigned(type))
    throw ConversionError("-type:" + type + " may not hold the values 0x80 to 0xFF of a brace list; use -literal");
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
  const std::string header =
      std::string(options.isStatic ? "static " : "") + "const " + type + " " + name + "[" + std::to_string(n) + "] =";
  std::size_t per = perLine > 0 ? static_cast<std::size_t>(perLine) : 0;
  if (literal && (per == 0 || per > kMostPerPiece)) per = kMostPerPiece;
  state.OutputLines->AddListing(
      Listing::ArrayWithHeader(literal ? ArrayStyle::CLiteral() : ArrayStyle::C(), state.ByteImage.View(), header,
                               indent, per),
      n);
  if (literal) ForGnu(add, {"#pragma GCC diagnostic pop"});
  if (options.length) Constant(add, options, name + "_length", std::to_string(n) + "UL");
  if (options.address) Constant(add, options, name + "_address", HexText(state.ImageAddress, 8) + "UL");
}

void MakeDeclaredPasArray(State& state, int spaces, int perLine, const DeclarationOptions& options) {
  const std::size_t indent = spaces > 0 ? static_cast<std::size_t>(spaces) : 0;
  const Lines add{state, std::string(indent, ' ')};
  const std::size_t n = state.ByteImage.size();
  const std::string& name = state.ArrayName;
  const std::string type = options.type.empty() ? "byte" : options.type;
  const std::string header = name + " : Array[1.." + std::to_string(n) + "] of " + type + " =";
  const std::size_t per = perLine > 0 ? static_cast<std::size_t>(perLine) : 0;
  state.OutputLines->AddListing(
      Listing::ArrayWithHeader(ArrayStyle::Pascal(), state.ByteImage.View(), header, indent, per), n);
  if (options.length) add(name + "_length = " + std::to_string(n) + ";");
  if (options.address) add(name + "_address = " + HexText(state.ImageAddress, 8, "$") + ";");
}

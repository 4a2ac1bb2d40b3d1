#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/Said.h"
#include "image/Bytes.h"
#include "image/ImageFacts.h"
#include "image/Words.h"
#include "listing/ArrayStyle.h"
#include "listing/TextLines.h"
#include "listing/WordText.h"
#include "objects/ObjectFile.h"

// The declaration switches a language may take, as bits of Language::takes.
enum Declaration : unsigned {
  kLiteral = 1 << 0,  // -literal
  kStatic = 1 << 1,   // -static
  kAlign = 1 << 2,    // -align:
  kSection = 1 << 3,  // -section:
  kType = 1 << 4,     // -type:
  kLength = 1 << 5,   // -length
  kAddress = 1 << 6,  // -address
  kAsm = 1 << 7,      // -asm:
  kObject = 1 << 8,   // -obj:
};

// The declaration switches, checked.
struct DeclarationOptions {
  bool literal = false;
  bool isStatic = false;
  std::uint32_t align = 0;  // 0: none
  std::string section;      // empty: none
  std::string type;         // empty: the language's own
  bool length = false;
  bool address = false;
  std::string asmTarget;    // empty: not the assembler form
  std::optional<ObjectTarget> object;  // none: not the object form
  // The declaration switches of a language of a build's own, as given.
  std::map<std::string_view, std::string> added;
};

// What a renderer makes its text from.
struct RenderInput {
  const Bytes& bytes;
  const ImageFacts& facts;
  std::size_t indent;   // blanks before every line
  std::size_t perLine;  // values a line; 0: all on one line
  const std::string& name;
  const DeclarationOptions& options;
  const std::string& outputFile;  // where an image writer's file goes
  WordShape words{};  // -word:'s; one byte a word without it
};

// A form of a language's array beyond its own (C's string literals,
// assembler source, object file), as a build function names it.
struct LanguageForm {
  std::string_view name;
  std::string_view extensions;  // of the file it makes
};

// An output language: the array text a command makes of the image. Without
// declaration switches its renderer gives exactly the language's own form.
struct Language {
  std::string_view name = {};
  const ArrayStyle& (*style)() = nullptr;  // its own form of array
  std::string_view defaultType = {};       // the element type without -type:
  unsigned takes = 0;                      // the Declaration bits it reads
  // Appends the declaration to `out`; throws ConversionError for options
  // that do not go together, OutOfMemoryError before building a text that
  // could not be held.
  void (*render)(const RenderInput& input, TextLines& out) = nullptr;
  // Its two commands, -bin2X and -mhx2X, X being `command`, their help
  // lines naming it `commandWords` ("Start bin-to-C conversion"); none
  // where it is empty (a language whose commands have rows of their own).
  std::string_view command = {};
  std::string_view commandWords = {};
  // The endings of its source files, blank-separated; its forms.
  std::string_view extensions = {};
  std::span<const LanguageForm> forms = {};
};

// The languages, one file each.
extern const Language kPascalLanguage;
extern const Language kCLanguage;

// C's rules that its forms share: a name a symbol can take, and a type one
// byte wide, which a string or a byte object can initialise.
bool IsCIdentifier(const std::string& text);
bool IsCharacterType(const std::string& text);
// Mach-O names a segment and a section of at most 16 characters each: a
// -section: that is none is refused, in the words of `form`.
void CheckMachOSection(const Said& form, const std::string& section);

// The image as words of -word:'s width, for an array form's value lines
// (prefix, separator, line prefix and the two suffixes as the form's own),
// between `head` and `tail` lines, all indented.
void AddWordArray(const RenderInput& input, const WordText::Form& form, std::vector<std::string> head,
                  std::vector<std::string> tail, std::size_t perLine, TextLines& out);

// Lines made of plain text, each with the indent, which is made only as
// the text is written: Flush puts the lines so far into `out`, in order
// (before a listing, and at the end).
class IndentedLines {
 public:
  IndentedLines(TextLines& out, std::size_t indent) : out_(out), indent_(indent) {}
  void operator()(const std::string& line) { lines_.push_back(line); }
  void Flush();

 private:
  TextLines& out_;
  std::size_t indent_;
  std::vector<std::string> lines_;
};

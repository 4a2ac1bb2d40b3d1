#include <algorithm>

#include "base/Errors.h"
#include "base/Text.h"
#include "languages/AsmTargets.h"
#include "listing/Listing.h"

// C's assembler form: the array as a global object of .ascii pieces, which
// an assembler takes far faster than a compiler takes any C text, for C
// and C++ alike (a header declares it).

namespace {

// A piece holds this many bytes at most.
constexpr std::size_t kMostPerPiece = 1024;

const AsmTarget kTargets[] = {
    {"elf32", AsmTarget::Object::Elf, 4, false, 1},   {"elf64", AsmTarget::Object::Elf, 8, false, 16},
    {"coff32", AsmTarget::Object::Coff, 4, true, 1},  {"coff64", AsmTarget::Object::Coff, 4, false, 16},
    {"macho64", AsmTarget::Object::MachO, 8, true, 16},
};

// The section directive: the target's read-only data, or -section:'s with
// the flags that have it loaded. The name is quoted, so that no character
// of it (#, @, ;, a comma) is read as a comment, a separator or a flag.
std::string Section(const AsmTarget& target, const std::string& section) {
  switch (target.object) {
    case AsmTarget::Object::Elf:
      return ".section \"" + (section.empty() ? std::string(".rodata") : section) + "\",\"a\",%progbits";
    case AsmTarget::Object::Coff:
      return ".section \"" + (section.empty() ? std::string(".rdata") : section) + "\",\"dr\"";
    case AsmTarget::Object::MachO:
      return ".section " + (section.empty() ? std::string("__TEXT,__const") : section);
  }
  return {};
}

}  // namespace

std::span<const AsmTarget> AsmTargets() { return kTargets; }

const AsmTarget* FindAsmTarget(std::string_view name) {
  const std::string lower = LowerAscii(name);
  for (const AsmTarget& target : kTargets)
    if (target.name == lower) return &target;
  return nullptr;
}

void RenderAsm(const AsmTarget& target, const RenderInput& in, TextLines& out) {
  const DeclarationOptions& options = in.options;
  IndentedLines add{out, in.indent};
  const Said asmSwitch = Field::Asm + std::string(target.name);
  if (!IsCIdentifier(in.name))
    throw ConversionError("'" + in.name + "' is no C identifier; " + asmSwitch + " defines a symbol of the array's name");
  const WordShape& words = in.words;
  if (!words.Wide() && !options.type.empty() && !IsCharacterType(options.type))
    throw ConversionError(asmSwitch + " defines bytes: " + Field::Type + " takes a character type such as uint8_t, not " +
                          options.type);
  // Its directive takes no quotes.
  if (target.object == AsmTarget::Object::MachO) CheckMachOSection(asmSwitch, options.section);
  // COFF sections are aligned to 8192 bytes at most.
  if (target.object == AsmTarget::Object::Coff && options.align > 8192)
    throw ConversionError(asmSwitch + " aligns to 8192 bytes at most, not " + std::to_string(options.align));
  const bool elf = target.object == AsmTarget::Object::Elf;
  const std::string prefix = target.underscore ? "_" : "";
  // One object: global, typed and sized where the format has it.
  auto object = [&](const std::string& name, std::size_t align) {
    add(".globl " + prefix + name);
    if (elf) add(".type " + prefix + name + ", %object");
    if (align > 1) add(".balign " + std::to_string(align));
  };
  auto size = [&](const std::string& name) {
    if (elf) add(".size " + prefix + name + ", . - " + prefix + name);
  };
  add(Section(target, options.section));
  object(in.name, std::max<std::size_t>({options.align, in.bytes.size() >= 16 ? target.arrayAlign : 1, words.bytes}));
  std::size_t per = in.perLine;
  if (per == 0 || per > kMostPerPiece) per = kMostPerPiece;
  add.Flush();
  if (words.Wide()) {
    // Words as numbers: the assembler lays each out in the target's order.
    static const char* const kDirectives[] = {"", ".2byte ", "", ".4byte ", "", "", "", ".8byte "};
    AddWordArray(in, {words, "0x", ", ", kDirectives[words.bytes - 1], "", ""}, {prefix + in.name + ":"}, {}, per, out);
  } else {
    out.AddListing(Listing::ArrayWithHeader(ArrayStyle::AsmAscii(), in.bytes.View(), prefix + in.name + ":", in.indent, per),
                   in.bytes.size());
  }
  size(in.name);
  // The constants, each an object of the ABI's unsigned long, in the
  // target's read-only data; the assembler sets their byte order.
  const std::string word = target.longBytes == 8 ? ".8byte " : ".4byte ";
  bool constants = false;
  auto constant = [&](const std::string& name, std::uint64_t value) {
    if (!constants && !options.section.empty()) add(Section(target, ""));
    constants = true;
    object(name, target.longBytes);
    add(prefix + name + ":");
    add(word + std::to_string(value));
    size(name);
  };
  if (options.length) constant(in.name + "_length", in.bytes.size() / words.bytes);
  if (options.address) constant(in.name + "_address", in.facts.address);
  if (const auto& sum = in.facts.checksum) constant(in.name + "_crc", sum->value);
  // Without it the linker takes the object to need an executable stack.
  if (elf) add(".section .note.GNU-stack,\"\",%progbits");
  add.Flush();
}

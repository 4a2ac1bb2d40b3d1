// The declaration switches' text: the string-literal form, the storage,
// alignment and section attributes, the element type and the constants.
// tests/compile_arrays.sh compiles the same forms with gcc and clang.

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "CoreHarness.h"
#include "TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

Lines C(DeclarationSettings settings, std::vector<std::uint8_t> bytes, int spaces = 0, int perLine = 4) {
  State state;
  state.ByteImage.Assign(bytes);
  SetDeclarations(state, settings);
  state.Facts.address = 0x08000000;
  MakeCArray(state, spaces, perLine);
  return state.OutputLines->ToVector();
}

const std::vector<std::uint8_t> kBytes{'A', '?', '?', '=', 0, '"', '\\', 0xFF, '7'};

DeclarationSettings Literal() {
  DeclarationSettings d;
  d.literal = true;
  return d;
}

TEST(Declarations, LiteralIsOctalEscapesInPiecesAndFillsTheArrayExactly) {
  // Three digits every time, so that no escape runs into a digit after it,
  // and '?' escaped too, so that no trigraph forms.
  EXPECT_EQ(C(Literal(), kBytes, 2),
            (Lines{"  #if defined(__GNUC__)", "  #pragma GCC diagnostic push",
                   "  #pragma GCC diagnostic ignored \"-Woverlength-strings\"", "  #endif",
                   "  #if defined(__has_attribute)", "  #if __has_attribute(nonstring)", "  __attribute__((nonstring))",
                   "  #endif", "  #endif", "  const unsigned char My_Array[9] =",
                   "  \"\\101\\077\\077\\075\"", "  \"\\000\\042\\134\\377\"", "  \"\\067\";", "  #if defined(__GNUC__)",
                   "  #pragma GCC diagnostic pop", "  #endif"}));
}

TEST(Declarations, LiteralNeedsACharacterType) {
  DeclarationSettings d = Literal();
  d.type = "uint16_t";
  EXPECT_THROW_MSG(C(d, {1}), ConversionError, "-literal needs a character type such as uint8_t; 'uint16_t' is none");
  d.type = "int8_t";
  EXPECT_EQ(C(d, {0x80})[10], "const int8_t My_Array[1] =");
}

TEST(Declarations, LiteralOfNothingKeepsTheBraces) {
  // A string cannot fill an array of no elements.
  EXPECT_EQ(C(Literal(), {}), (Lines{"const unsigned char My_Array[0] =", "{", "};"}));
}

TEST(Declarations, StorageAlignmentSectionTypeAndConstants) {
  DeclarationSettings d;
  d.isStatic = true;
  d.align = "$10";
  d.section = ".rodata.fw";
  d.type = "uint8_t";
  d.length = true;
  d.address = true;
  EXPECT_EQ(C(d, {1, 2}),
            (Lines{"#include <stdint.h>",
                   "#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L", "_Alignas(16) _Alignas(uint8_t)",
                   "#elif defined(__GNUC__)", "__attribute__((aligned(16)))", "#endif",
                   "#if defined(__GNUC__)", "__attribute__((section(\".rodata.fw\")))", "#endif",
                   "#if defined(__GNUC__)", "__attribute__((unused))", "#endif",
                   "static const uint8_t My_Array[2] =", "{", "0x01, 0x02", "};",
                   "#if defined(__GNUC__)", "__attribute__((unused))", "#endif",
                   "static const unsigned long My_Array_length = 2UL;",
                   "#if defined(__GNUC__)", "__attribute__((unused))", "#endif",
                   "static const unsigned long My_Array_address = 0x08000000UL;"}));
  // Without -static the constants are objects another unit can use.
  DeclarationSettings external;
  external.length = true;
  EXPECT_EQ(C(external, {1}), (Lines{"const unsigned char My_Array[1] =", "{", "0x01", "};",
                                     "const unsigned long My_Array_length = 1UL;"}));
}

TEST(Declarations, PascalTypeAndConstants) {
  State state;
  state.ByteImage.Assign(std::vector<std::uint8_t>{0xAB});
  state.ArrayName = "Boot";
  DeclarationSettings d;
  d.type = "uint8";
  d.length = d.address = true;
  SetDeclarations(state, d);
  state.Facts.address = 0xFFFFFF00;
  MakePasArray(state, 1, 16);
  EXPECT_EQ(state.OutputLines->ToVector(), (Lines{" Boot : Array[1..1] of uint8 =", " (", " $AB", " );",
                                                  " Boot_length = 1;", " Boot_address = $FFFFFF00;"}));
}

TEST(Declarations, ValuesAreCheckedWhenTheCommandRuns) {
  struct Bad {
    DeclarationSettings settings;
    std::string message;
  };
  auto with = [](auto member, std::string value) {
    DeclarationSettings d;
    d.*member = value;
    return d;
  };
  for (const Bad& b : std::vector<Bad>{
           {with(&DeclarationSettings::align, "3"), "-align: takes a power of two from 1 to 268435456, not 3"},
           {with(&DeclarationSettings::align, "0"), "-align: takes a power of two from 1 to 268435456, not 0"},
           {with(&DeclarationSettings::align, "x"), "'x' is not a valid integer value"},
           {with(&DeclarationSettings::section, "a b"),
            "'a b' is no section name; -section: takes one without blanks, quotes or backslashes"},
           {with(&DeclarationSettings::section, ""), "-section: takes a section name, and the text is empty"},
           {with(&DeclarationSettings::type, "char*"), "'char*' is no type name; -type: takes one such as uint8_t"},
           {with(&DeclarationSettings::type, "int8_t"),
            "-type:int8_t may not hold the values 0x80 to 0xFF of a brace list; use -literal"},
       }) {
    State state;
    state.ByteImage.Assign(std::vector<std::uint8_t>{1});
    SetDeclarations(state, b.settings);
    EXPECT_THROW_MSG(MakeCArray(state, 0, 16), ConversionError, b.message);
  }
}

}  // namespace

namespace {

DeclarationSettings Asm(const char* target) {
  DeclarationSettings d;
  d.asmTarget = target;
  return d;
}

// The assembler form: a global object of .ascii pieces with the same
// escapes, typed and sized on ELF, its constants in the ABI's unsigned
// long; tests/asm_targets.sh assembles each target.
TEST(Declarations, AsmFormByTarget) {
  DeclarationSettings elf = Asm("ELF64");
  elf.length = true;
  elf.align = "16";
  EXPECT_EQ(C(elf, kBytes, 1),
            (Lines{" .section \".rodata\",\"a\",%progbits", " .globl My_Array", " .type My_Array, %object", " .balign 16",
                   " My_Array:", " .ascii \"\\101\\077\\077\\075\"", " .ascii \"\\000\\042\\134\\377\"",
                   " .ascii \"\\067\"", " .size My_Array, . - My_Array", " .globl My_Array_length",
                   " .type My_Array_length, %object", " .balign 8", " My_Array_length:", " .8byte 9",
                   " .size My_Array_length, . - My_Array_length", " .section .note.GNU-stack,\"\",%progbits"}));
  DeclarationSettings mach = Asm("macho64");
  mach.section = "__DATA,__blob";
  mach.address = true;
  EXPECT_EQ(C(mach, {1}),
            (Lines{".section __DATA,__blob", ".globl _My_Array", "_My_Array:", ".ascii \"\\001\"",
                   ".section __TEXT,__const", ".globl _My_Array_address", ".balign 8", "_My_Array_address:",
                   ".8byte 134217728"}));
  // From 16 bytes on, the targets that may be x86-64 align the array as its
  // ABI does.
  for (const char* target : {"elf64", "coff64", "macho64"})
    EXPECT_EQ(C(Asm(target), std::vector<std::uint8_t>(16))[target[0] == 'e' ? 3 : 2], ".balign 16") << target;
  EXPECT_EQ(C(Asm("elf32"), std::vector<std::uint8_t>(16))[3], "My_Array:");
  DeclarationSettings coff = Asm("coff32");
  coff.length = true;
  EXPECT_EQ(C(coff, {}), (Lines{".section \".rdata\",\"dr\"", ".globl _My_Array", "_My_Array:", ".globl _My_Array_length",
                                ".balign 4", "_My_Array_length:", ".4byte 0"}));
}

// What the form cannot take is refused in one line.
TEST(Declarations, AsmRefusals) {
  struct Case {
    DeclarationSettings settings;
    const char* message;
  };
  DeclarationSettings literal = Asm("elf32");
  literal.literal = true;
  DeclarationSettings isStatic = Asm("elf32");
  isStatic.isStatic = true;
  DeclarationSettings wide = Asm("elf32");
  wide.type = "uint16_t";
  DeclarationSettings coffAlign = Asm("coff64");
  coffAlign.align = "16384";
  DeclarationSettings machSection = Asm("macho64");
  machSection.section = ".blob";
  for (const Case& c : std::vector<Case>{
           {literal, "-literal and -asm: are two forms of the array; give one"},
           {isStatic, "-static does not apply to the -asm: form: an assembler object is global"},
           {wide, "-asm:elf32 defines bytes: -type: takes a character type such as uint8_t, not uint16_t"},
           {machSection, "-asm:macho64 takes -section: as segment,section of letters, digits, _ and . (16 at most each), "
                         "such as __DATA,__const; '.blob' is none"},
           {coffAlign, "-asm:coff64 aligns to 8192 bytes at most, not 16384"},
       })
    EXPECT_THROW_MSG(C(c.settings, {1}), ConversionError, c.message);
  State state;
  state.ByteImage.Assign(std::vector<std::uint8_t>{1});
  SetDeclarations(state, Asm("elf64"));
  state.ArrayName = "9lives";
  EXPECT_THROW_MSG(MakeCArray(state, 0, 4), ConversionError,
                   "'9lives' is no C identifier; -asm:elf64 defines a symbol of the array's name");
  SetDeclarations(state, Asm("a.out"));
  EXPECT_THROW_MSG(MakeCArray(state, 0, 4), ConversionError,
                   "'a.out' is no assembler target; -asm: takes elf32, elf64, coff32, coff64 or macho64");
}

}  // namespace

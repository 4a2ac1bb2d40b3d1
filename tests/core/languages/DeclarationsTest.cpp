// The declaration switches, as a command line gives them: the string-literal form, the storage,
// alignment and section attributes, the element type and the constants.
// tests/compile_arrays.sh compiles the same forms with gcc and clang.

#include <gtest/gtest.h>

#include "base/Errors.h"
#include "CoreHarness.h"
#include "TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

// Runs the C generator on the given bytes and switches and returns its lines. The address is fixed
// at 0x08000000, which is what -address prints in the tests below.
Lines C(const Args& switches, std::vector<std::uint8_t> bytes, int spaces = 0, int perLine = 4) {
  State state;
  state.ByteImage.Assign(bytes);
  SetSwitches(state, switches);
  state.Facts.address = 0x08000000;
  MakeCArray(state, spaces, perLine);
  return state.OutputLines->ToVector();
}

const std::vector<std::uint8_t> kBytes{'A', '?', '?', '=', 0, '"', '\\', 0xFF, '7'};

TEST(Declarations, LiteralIsOctalEscapesInPiecesAndFillsTheArrayExactly) {
  // Three digits every time, so that no escape runs into a digit after it,
  // and '?' escaped too, so that no trigraph forms.
  EXPECT_EQ(C({"-literal"}, kBytes, 2),
            (Lines{"  #if defined(__GNUC__)", "  #pragma GCC diagnostic push",
                   "  #pragma GCC diagnostic ignored \"-Woverlength-strings\"", "  #endif",
                   "  #if defined(__has_attribute)", "  #if __has_attribute(nonstring)", "  __attribute__((nonstring))",
                   "  #endif", "  #endif", "  const unsigned char My_Array[9] =",
                   "  \"\\101\\077\\077\\075\"", "  \"\\000\\042\\134\\377\"", "  \"\\067\";", "  #if defined(__GNUC__)",
                   "  #pragma GCC diagnostic pop", "  #endif"}));
}

TEST(Declarations, LiteralNeedsACharacterType) {
  EXPECT_THROW_MSG(C({"-literal", "-type:uint16_t"}, {1}), ConversionError,
                   "-literal needs a character type such as uint8_t; 'uint16_t' is none");
  // The declaration is at index 10, one later than in the test above, because int8_t also needs
  // the #include line. The byte 0x80 is accepted here, though a brace list of int8_t is refused.
  EXPECT_EQ(C({"-literal", "-type:int8_t"}, {0x80})[10], "const int8_t My_Array[1] =");
}

TEST(Declarations, LiteralOfNothingKeepsTheBraces) {
  // A string cannot fill an array of no elements.
  EXPECT_EQ(C({"-literal"}, {}), (Lines{"const unsigned char My_Array[0] =", "{", "};"}));
}

TEST(Declarations, StorageAlignmentSectionTypeAndConstants) {
  // $10 is hex, so the alignment is 16. Of two _Alignas the stricter one holds, so the second
  // keeps the request from falling below the type's own alignment. Static objects that a unit does
  // not use would draw warnings, hence the unused attribute before the array and again before each
  // constant.
  EXPECT_EQ(C({"-static", "-align:$10", "-section:.rodata.fw", "-type:uint8_t", "-length", "-address"}, {1, 2}),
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
  EXPECT_EQ(C({"-length"}, {1}), (Lines{"const unsigned char My_Array[1] =", "{", "0x01", "};",
                                     "const unsigned long My_Array_length = 1UL;"}));
}

TEST(Declarations, PascalTypeAndConstants) {
  State state;
  state.ByteImage.Assign(std::vector<std::uint8_t>{0xAB});
  state.ArrayName = "Boot";
  SetSwitches(state, {"-type:uint8", "-length", "-address"});
  // The top bit is set so that a signed conversion would show: the address has to print as
  // $FFFFFF00, not as a negative number.
  state.Facts.address = 0xFFFFFF00;
  // The indent is 1 and there are 16 values to a line. The Pascal array counts from 1, so a single
  // byte gives the bounds 1..1.
  MakePasArray(state, 1, 16);
  EXPECT_EQ(state.OutputLines->ToVector(), (Lines{" Boot : Array[1..1] of uint8 =", " (", " $AB", " );",
                                                  " Boot_length = 1;", " Boot_address = $FFFFFF00;"}));
}

TEST(Declarations, ValuesAreCheckedWhenTheCommandRuns) {
  struct Bad {
    const char* given;
    std::string message;
  };
  // The last row is refused for its type alone: the image holds just the byte 1, which int8_t
  // could hold.
  for (const Bad& b : std::vector<Bad>{
           {"-align:3", "-align: takes a power of two from 1 to 268435456, not 3"},
           {"-align:0", "-align: takes a power of two from 1 to 268435456, not 0"},
           {"-align:x", "'x' is not a valid integer value"},
           {"-section:a b", "'a b' is no section name; -section: takes one without blanks, quotes or backslashes"},
           {"-section:", "-section: takes a section name, and the text is empty"},
           {"-type:char*", "'char*' is no type name; -type: takes one such as uint8_t"},
           {"-type:int8_t", "-type:int8_t may not hold the values 0x80 to 0xFF of a brace list; use -literal"},
       }) {
    State state;
    state.ByteImage.Assign(std::vector<std::uint8_t>{1});
    // Outside the expectation on purpose: setting a bad value must not throw, and the error
    // belongs to MakeCArray. A fresh State for each row keeps one bad value from reaching the
    // next.
    SetSwitches(state, {b.given});
    EXPECT_THROW_MSG(MakeCArray(state, 0, 16), ConversionError, b.message);
  }
}

}  // namespace

namespace {

// The assembler form: a global object of .ascii pieces with the same
// escapes, typed and sized on ELF, its constants in the ABI's unsigned
// long; tests/asm_targets.sh assembles each target.
TEST(Declarations, AsmFormByTarget) {
  // The target's name is taken in any case. The nine bytes come as three .ascii pieces, and the
  // length is an 8-byte object aligned to 8, as unsigned long is on this target.
  EXPECT_EQ(C({"-asm:ELF64", "-length", "-align:16"}, kBytes, 1),
            (Lines{" .section \".rodata\",\"a\",%progbits", " .globl My_Array", " .type My_Array, %object", " .balign 16",
                   " My_Array:", " .ascii \"\\101\\077\\077\\075\"", " .ascii \"\\000\\042\\134\\377\"",
                   " .ascii \"\\067\"", " .size My_Array, . - My_Array", " .globl My_Array_length",
                   " .type My_Array_length, %object", " .balign 8", " My_Array_length:", " .8byte 9",
                   " .size My_Array_length, . - My_Array_length", " .section .note.GNU-stack,\"\",%progbits"}));
  // Mach-O symbols get a leading underscore and have no .type or .size lines. The given section
  // holds the array alone; the constant goes to __TEXT,__const. 134217728 is 0x08000000 in
  // decimal.
  EXPECT_EQ(C({"-asm:macho64", "-section:__DATA,__blob", "-address"}, {1}),
            (Lines{".section __DATA,__blob", ".globl _My_Array", "_My_Array:", ".ascii \"\\001\"",
                   ".section __TEXT,__const", ".globl _My_Array_address", ".balign 8", "_My_Array_address:",
                   ".8byte 134217728"}));
  // From 16 bytes on, the targets that may be x86-64 align the array as its
  // ABI does.
  for (const char* target : {"elf64", "coff64", "macho64"})
    EXPECT_EQ(C({std::string("-asm:") + target}, std::vector<std::uint8_t>(16))[target[0] == 'e' ? 3 : 2], ".balign 16")
        << target;
  // With no alignment line, the label itself comes at index 3.
  EXPECT_EQ(C({"-asm:elf32"}, std::vector<std::uint8_t>(16))[3], "My_Array:");
  // An empty image still defines its symbol, with no .ascii after the label, and its length is a
  // 4-byte 0.
  EXPECT_EQ(C({"-asm:coff32", "-length"}, {}), (Lines{".section \".rdata\",\"dr\"", ".globl _My_Array", "_My_Array:", ".globl _My_Array_length",
                                ".balign 4", "_My_Array_length:", ".4byte 0"}));
}

// What the form cannot take is refused in one line.
TEST(Declarations, AsmRefusals) {
  struct Case {
    Args switches;
    const char* message;
  };
  // The alignment row uses 16384, a power of two that the general check for -align: lets through,
  // so the refusal comes from the limit of the COFF target.
  for (const Case& c : std::vector<Case>{
           {{"-asm:elf32", "-literal"}, "-literal and -asm: are two forms of the array; give one"},
           {{"-asm:elf32", "-static"}, "-static does not apply to the -asm: form: an assembler object is global"},
           {{"-asm:elf32", "-type:uint16_t"},
            "-asm:elf32 defines bytes: -type: takes a character type such as uint8_t, not uint16_t"},
           {{"-asm:macho64", "-section:.blob"},
            "-asm:macho64 takes -section: as segment,section of letters, digits, _ and . (16 at most each), "
            "such as __DATA,__const; '.blob' is none"},
           {{"-asm:coff64", "-align:16384"}, "-asm:coff64 aligns to 8192 bytes at most, not 16384"},
       })
    EXPECT_THROW_MSG(C(c.switches, {1}), ConversionError, c.message);
  // Built by hand because the helper C has no parameter for the array's name.
  State state;
  state.ByteImage.Assign(std::vector<std::uint8_t>{1});
  SetSwitches(state, {"-asm:elf64"});
  state.ArrayName = "9lives";
  EXPECT_THROW_MSG(MakeCArray(state, 0, 4), ConversionError,
                   "'9lives' is no C identifier; -asm:elf64 defines a symbol of the array's name");
  // The name is still 9lives, which is no identifier either, so the message about the target shows
  // that the target is checked before the name.
  SetSwitches(state, {"-asm:a.out"});
  EXPECT_THROW_MSG(MakeCArray(state, 0, 4), ConversionError,
                   "'a.out' is no assembler target; -asm: takes elf32, elf64, coff32, coff64 or macho64");
}

}  // namespace

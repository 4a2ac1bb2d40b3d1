/*
 * Checks the text made from a byte image as a Pascal or C array. MakePasArray and MakeCArray take
 * what they need from a State and append to its OutputLines, so a test that wants one text alone
 * starts with an empty listing. A table compares whole texts. The tests after it cover appending,
 * the spelling of each byte value and the refusal of output too large for memory, there also
 * through Render.
 */
#include <gtest/gtest.h>

#include "CoreHarness.h"
#include "loaders/Loaders.h"
#include "base/Errors.h"

namespace {

struct GenCase {
  // Becomes the end of the test's name, so googletest needs it unique and made of letters, digits
  // and underscores.
  const char* what;
  std::vector<std::uint8_t> bytes;
  int spaces;
  // Zero or less puts all values on one line; negative spaces likewise mean no indent.
  int perLine;
  const char* name;
  std::vector<std::string> pascal;
  std::vector<std::string> c;
};

// The table runs under the name Cases/Generators, so the plain tests below can share the suite
// name without this fixture.
class Generators : public testing::TestWithParam<GenCase> {};

TEST_P(Generators, WholeText) {
  const GenCase& g = GetParam();
  State state;
  state.ByteImage.Assign(g.bytes);
  state.ArrayName = g.name;
  MakePasArray(state, g.spaces, g.perLine);
  EXPECT_EQ(state.OutputLines->ToVector(), g.pascal);
  // Both calls append; without this the C text would follow the Pascal one and the comparison
  // would fail.
  state.OutputLines->Clear();
  MakeCArray(state, g.spaces, g.perLine);
  EXPECT_EQ(state.OutputLines->ToVector(), g.c);
}

const std::vector<std::uint8_t> kSix{0, 1, 2, 3, 4, 5};

// With six bytes and four values per line, the first line takes 0 to 3 and keeps its comma, the
// second takes 4 and 5 and has none at its end. Pascal bounds run from 1 to the size, so an empty
// image gives 1..0 and no value line between the brackets.
INSTANTIATE_TEST_SUITE_P(
    Cases, Generators,
    testing::Values(
        GenCase{"worked_example", kSix, 2, 4, "My_Array",
                {"  My_Array : Array[1..6] of byte =", "  (", "  $00, $01, $02, $03,", "  $04, $05", "  );"},
                {"  const unsigned char My_Array[6] =", "  {", "  0x00, 0x01, 0x02, 0x03,", "  0x04, 0x05", "  };"}},
        GenCase{"empty_image", {}, 2, 4, "E",
                {"  E : Array[1..0] of byte =", "  (", "  );"},
                {"  const unsigned char E[0] =", "  {", "  };"}},
        GenCase{"values_per_line_zero", kSix, 0, 0, "A",
                {"A : Array[1..6] of byte =", "(", "$00, $01, $02, $03, $04, $05", ");"},
                {"const unsigned char A[6] =", "{", "0x00, 0x01, 0x02, 0x03, 0x04, 0x05", "};"}},
        GenCase{"values_per_line_negative", {0xAB}, 0, -5, "A",
                {"A : Array[1..1] of byte =", "(", "$AB", ");"},
                {"const unsigned char A[1] =", "{", "0xAB", "};"}},
        GenCase{"one_value_per_line", {10, 255, 0x5a}, 1, 1, "A",
                {" A : Array[1..3] of byte =", " (", " $0A,", " $FF,", " $5A", " );"},
                {" const unsigned char A[3] =", " {", " 0x0A,", " 0xFF,", " 0x5A", " };"}},
        GenCase{"multiple_of_values_per_line", {1, 2, 3, 4}, 0, 2, "A",
                {"A : Array[1..4] of byte =", "(", "$01, $02,", "$03, $04", ");"},
                {"const unsigned char A[4] =", "{", "0x01, 0x02,", "0x03, 0x04", "};"}},
        GenCase{"more_per_line_than_bytes", {1, 2}, 0, 16, "A",
                {"A : Array[1..2] of byte =", "(", "$01, $02", ");"},
                {"const unsigned char A[2] =", "{", "0x01, 0x02", "};"}},
        GenCase{"negative_spaces_and_empty_name", {0xC3}, -3, 16, "",
                {" : Array[1..1] of byte =", "(", "$C3", ");"},
                {"const unsigned char [1] =", "{", "0xC3", "};"}}),
    [](const testing::TestParamInfo<GenCase>& row) { return std::string(row.param.what); });

TEST(Generators, AppendWithoutClearing) {
  State state;
  state.OutputLines->Add("before");
  state.ByteImage.Assign(std::vector<std::uint8_t>{7});
  MakeCArray(state, 0, 16);
  ASSERT_EQ(state.OutputLines->Count(), 5u);
  EXPECT_EQ(state.OutputLines->Line(0), "before");
}

TEST(Generators, EveryByteValueInBothForms) {
  State state;
  std::vector<std::uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  state.ByteImage.Assign(all);
  MakeCArray(state, 0, 256);
  MakePasArray(state, 0, 256);
  std::string c = "0x00", pas = "$00";
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = 1; i < 256; ++i) {
    // High digit, then low: 90 gives 90 >> 4 = 5 and 90 & 15 = 10, so 5A.
    c += std::string(", 0x") + kHex[i >> 4] + kHex[i & 15];
    pas += std::string(", $") + kHex[i >> 4] + kHex[i & 15];
  }
  EXPECT_EQ(state.OutputLines->Line(2), c);
  EXPECT_EQ(state.OutputLines->Line(6), pas);
}

TEST(Generators, ResultTooLargeForMemoryIsAnErrorBeforeBuilding) {
  State state;
  state.ByteImage.Assign(std::vector<std::uint8_t>(1024, 0x55));
  // 1024 bytes at 16 per line are 64 value lines and three more, each indented by almost 2 GiB:
  // about 134 GiB in all.
  EXPECT_THROW(MakePasArray(state, 2147483647, 16), OutOfMemoryError);
  EXPECT_THROW(MakeCArray(state, 2147483647, 1), OutOfMemoryError);
  EXPECT_TRUE(state.OutputLines->Empty());
  // The lines around the array hold no indent either: an indent no memory
  // could hold is the guard's refusal, not an allocation's.
  RenderRequest request;
  request.indent = std::size_t{1} << 40;
  request.perLine = 1;
  request.options.length = request.options.isStatic = true;
  request.options.align = 4;
  request.options.section = ".rodata";
  for (const Language* language : {&kCLanguage, &kPascalLanguage}) {
    TextLines out;
    EXPECT_THROW(Render({language, nullptr}, state.ByteImage, state.Facts, request, out), OutOfMemoryError)
        << language->name;
  }
  // Where it fits, each line gets it as it is written.
  state.ByteImage.Assign(std::vector<std::uint8_t>{7});
  state.Switches.Set(kLengthSwitch.text, "");
  MakePasArray(state, 3, 16);
  EXPECT_EQ(state.OutputLines->ToVector(),
            (std::vector<std::string>{"   My_Array : Array[1..1] of byte =", "   (", "   $07", "   );", "   My_Array_length = 1;"}));
  // The foretold length covers the indent: 3 spaces and 20 characters make 23.
  EXPECT_EQ(state.OutputLines->Line(4).size(), state.OutputLines->LineLength(4));
}

}  // namespace

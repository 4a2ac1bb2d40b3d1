/*
 * Runs do_Mhx2bin on the worked example and checks both of its results: the raw bytes in the
 * output file and the framed preview in the log. Settings are texts that the command parses
 * itself, so a bad number is thrown as ConversionError, while a missing name or a failed load
 * returns false with the reason in the log. The failure tests also check that the output file is
 * left as it was.
 */
#include <gtest/gtest.h>

#include "CoreHarness.h"
#include "loaders/Loaders.h"
#include "base/Errors.h"
#include "CommandFixture.h"
#include "TestSupport.h"

namespace {

// The worked example's image, stored in out.bin, one blank, four values a
// line.
struct Mhx2binFixture : CommandFixture {
  Mhx2binFixture() {
    state.Settings.InputFile = DataFile("worked_example.mhx");
    state.Settings.OutputFile = Out();
    state.Settings.Spaces = "1";
  }
  std::string Out() const { return dir.Path("out.bin"); }
};

const std::string kImage("\xDE\xAD\xBE\xEF\xFF\xFF\xFF\xFF\x12\x34", 10);

TEST_F(Mhx2binFixture, FileGetsTheImageAndTheLogTheFramedPreview) {
  EXPECT_TRUE(do_Mhx2bin(state, log));
  EXPECT_EQ(ReadFile(Out()), kImage);
  // The preview's shape by the two numbers: raw bytes, `values` a line
  // (0: all on one), `spaces` blanks before each line.
  struct Shape {
    // Kept as texts, as the settings hold them. A negative "-2" indents by nothing, and ten bytes
    // at five a line give two full lines with no empty one after them.
    const char* values;
    const char* spaces;
    std::vector<std::string> lines;
  };
  for (const Shape& c : std::vector<Shape>{
           {"4", "1", {" Binary-File[1..10] :", " (", " " + kImage.substr(0, 4), " " + kImage.substr(4, 4),
                       " " + kImage.substr(8), " );"}},
           {"0", "-2", {"Binary-File[1..10] :", "(", kImage, ");"}},
           {"5", "0", {"Binary-File[1..10] :", "(", kImage.substr(0, 5), kImage.substr(5), ");"}},
       }) {
    state.Settings.ValuesPerLine = c.values;
    state.Settings.Spaces = c.spaces;
    // Without this each round would append to the file the first run stored.
    state.OverwriteFlag = true;
    EXPECT_TRUE(do_Mhx2bin(state, log));
    EXPECT_EQ(log.lines, c.lines) << c.values << " values, " << c.spaces << " spaces";
  }
}

TEST_F(Mhx2binFixture, AppendDoublesTheFileOverwriteReplacesIt) {
  WriteFile(Out(), "head");
  do_Mhx2bin(state, log);
  do_Mhx2bin(state, log);
  EXPECT_EQ(ReadFile(Out()), "head" + kImage + kImage);
  // Drops the old content whole, "head" and both appended images, and leaves ten bytes.
  state.OverwriteFlag = true;
  do_Mhx2bin(state, log);
  EXPECT_EQ(ReadFile(Out()), kImage);
}

TEST_F(Mhx2binFixture, EmptyOutputNameAsksForOne) {
  state.Settings.OutputFile = "";
  EXPECT_FALSE(do_Mhx2bin(state, log));
  EXPECT_EQ(log.lines, std::vector<std::string>{"Please define Output-File!"});
}

TEST_F(Mhx2binFixture, NumbersAreParsedBeforeTheNameIsTested) {
  state.Settings.OutputFile = "";
  state.Settings.ValuesPerLine = "abc";
  // Planted so the test can see that the exception comes before the log is cleared; "abc" is
  // reported although the name is missing too.
  log.lines = {"previous"};
  EXPECT_THROW(do_Mhx2bin(state, log), ConversionError);
  EXPECT_EQ(log.lines, std::vector<std::string>{"previous"});
}

TEST_F(Mhx2binFixture, LoadFailureWritesNoFile) {
  state.Settings.InputFile = dir.Path("missing.mhx");
  EXPECT_FALSE(do_Mhx2bin(state, log));
  // The log says why below the loader's line; the command's lines are the
  // loader's alone.
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Error while Load-MHX-File", dir.Path("missing.mhx") + ": File not found."}));
  EXPECT_EQ(state.OutputLines->ToVector(), std::vector<std::string>{"Error while Load-MHX-File"});
  EXPECT_FALSE(std::filesystem::exists(Out()));
}

TEST_F(Mhx2binFixture, BadNumberLeavesAnExistingFileAlone) {
  WriteFile(Out(), "kept");
  // The trailing blank alone makes this no number, and the error comes before the existing file is
  // touched.
  state.Settings.Spaces = "1 ";
  EXPECT_THROW(do_Mhx2bin(state, log), ConversionError);
  EXPECT_EQ(ReadFile(Out()), "kept");
}

}  // namespace

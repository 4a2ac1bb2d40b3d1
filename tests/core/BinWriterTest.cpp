/*
 * Runs do_Mhx2bin in process on a sample file and checks both of its results: the raw bytes in the
 * output file and the framed preview in the log. The fixture fills a State with settings as text,
 * since the command parses the numbers itself, and a test changes one or two of them before the
 * call. The failure tests fix the order of the steps: numbers, then the output name, then loading,
 * then writing.
 */
#include <gtest/gtest.h>

#include "commands/Commands.h"
#include "generators/Generators.h"
#include "loaders/Loaders.h"
#include "base/Errors.h"
#include "TestSupport.h"

namespace {

struct Mhx2binFixture : testing::Test {
  // OverwriteFlag is left alone here, so a test appends to the output file unless it sets the
  // flag.
  Mhx2binFixture() {
    state.Log = &log;
    state.Settings.InputFile = DataFile("worked_example.mhx");
    state.Settings.OutputFile = Out();
    state.Settings.Spaces = "1";
    state.Settings.ValuesPerLine = "4";
  }
  std::string Out() const { return dir.Path("out.bin"); }

  TempDir dir;
  RecordingLog log;
  State state;
};

// The ten bytes that worked_example.mhx loads as; the previews below are cut from it.
const std::string kImage("\xDE\xAD\xBE\xEF\xFF\xFF\xFF\xFF\x12\x34", 10);

TEST_F(Mhx2binFixture, FileGetsTheImageAndTheLogTheFramedPreview) {
  EXPECT_TRUE(do_Mhx2bin(state));
  EXPECT_EQ(ReadFile(Out()), kImage);
  // Four values to a line split ten bytes into 4, 4 and 2, and the one-blank indent goes before
  // the heading and the brackets too.
  EXPECT_EQ(log.lines, (std::vector<std::string>{" Binary-File[1..10] :", " (", " " + kImage.substr(0, 4),
                                                 " " + kImage.substr(4, 4), " " + kImage.substr(8), " );"}));
}

TEST_F(Mhx2binFixture, AppendDoublesTheFileOverwriteReplacesIt) {
  WriteFile(Out(), "head");
  do_Mhx2bin(state);
  do_Mhx2bin(state);
  EXPECT_EQ(ReadFile(Out()), "head" + kImage + kImage);
  state.OverwriteFlag = true;
  do_Mhx2bin(state);
  EXPECT_EQ(ReadFile(Out()), kImage);
}

TEST_F(Mhx2binFixture, PreviewKeepsEveryRawByteOnOneLineWhenValuesPerLineIsZero) {
  state.Settings.ValuesPerLine = "0";
  // A negative indent counts as none and is not an error.
  state.Settings.Spaces = "-2";
  do_Mhx2bin(state);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Binary-File[1..10] :", "(", kImage, ");"}));
}

// Ten bytes at five to a line end exactly on a line, so no empty third line may follow.
TEST_F(Mhx2binFixture, MultipleOfValuesPerLineHasNoPartialLine) {
  state.Settings.ValuesPerLine = "5";
  state.Settings.Spaces = "0";
  do_Mhx2bin(state);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Binary-File[1..10] :", "(", kImage.substr(0, 5),
                                                 kImage.substr(5), ");"}));
}

TEST_F(Mhx2binFixture, EmptyOutputNameAsksForOne) {
  state.Settings.OutputFile = "";
  EXPECT_FALSE(do_Mhx2bin(state));
  EXPECT_EQ(log.lines, std::vector<std::string>{"Please define Output-File!"});
}

TEST_F(Mhx2binFixture, NumbersAreParsedBeforeTheNameIsTested) {
  state.Settings.OutputFile = "";
  state.Settings.ValuesPerLine = "abc";
  // The earlier line must survive, which shows that the bad number is thrown before the log is
  // touched.
  log.lines = {"previous"};
  EXPECT_THROW(do_Mhx2bin(state), ConversionError);
  EXPECT_EQ(log.lines, std::vector<std::string>{"previous"});
}

TEST_F(Mhx2binFixture, LoadFailureWritesNoFile) {
  state.Settings.InputFile = dir.Path("missing.mhx");
  EXPECT_FALSE(do_Mhx2bin(state));
  EXPECT_EQ(log.lines, std::vector<std::string>{"Error while Load-MHX-File"});
  EXPECT_FALSE(std::filesystem::exists(Out()));
}

TEST_F(Mhx2binFixture, BadNumberLeavesAnExistingFileAlone) {
  WriteFile(Out(), "kept");
  // The blank after the digit makes the text no integer. The exception has to come before the
  // output file is opened for writing.
  state.Settings.Spaces = "1 ";
  EXPECT_THROW(do_Mhx2bin(state), ConversionError);
  EXPECT_EQ(ReadFile(Out()), "kept");
}

}  // namespace

/*
 * Runs the conversion commands on small files in a test directory and compares what reaches the
 * log, the state's OutputLines and the output file. A test sets the state's Settings and Switches,
 * calls a command and then looks at those places. Failure shows in two ways: a missing input file
 * or a missing output name for an object returns false with the reason in the log, while bad
 * number texts, refused switches and failed stores throw. The log is filled before the output file
 * is stored, so a failed store still leaves the converted lines visible.
 */
#include <gtest/gtest.h>

#include "CoreHarness.h"
#include "loaders/Loaders.h"
#include "base/Errors.h"
#include "loaders/InputFile.h"
#include "CommandFixture.h"
#include "TestSupport.h"

namespace {

// A command replaces the log's lines instead of adding to them: "old" is gone after the first run,
// and the Pascal lines are gone after the second.
TEST_F(CommandFixture, ResultShownInLogWithoutOutputName) {
  log.lines = {"old"};
  EXPECT_TRUE(do_Bin2Pas(state, log));
  EXPECT_EQ(log.lines, kSixPas);
  EXPECT_TRUE(do_Bin2c(state, log));
  EXPECT_EQ(log.lines, kSixC);
  EXPECT_FALSE(std::filesystem::exists(Out()));
}

// Without OverwriteFlag the second command adds to the file. The extra \r\n after a block is the
// empty line that keeps it apart from the next one.
TEST_F(CommandFixture, AppendCollectsBlocksEachWithOneEmptyLine) {
  state.Settings.OutputFile = Out();
  do_Bin2Pas(state, log);
  EXPECT_EQ(ReadFile(Out()), CrLf(kSixPas) + "\r\n");
  state.ArrayName = "Second";
  do_Bin2c(state, log);
  std::vector<std::string> second = kSixC;
  // The array name stands in the declaration line alone, so the rest of the expected block is
  // kSixC unchanged.
  second[0] = "  const unsigned char Second[6] =";
  EXPECT_EQ(ReadFile(Out()), CrLf(kSixPas) + "\r\n" + CrLf(second) + "\r\n");
}

TEST_F(CommandFixture, OverwriteKeepsOnlyTheLastBlockAndThePermissionBits) {
  state.Settings.OutputFile = Out();
  WriteFile(Out(), "old content that is longer than nothing");
  const auto mode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                    std::filesystem::perms::group_read;
  std::filesystem::permissions(Out(), mode);
  state.OverwriteFlag = true;
  do_Bin2c(state, log);
  // The second run shows that a block written by the program is replaced just like foreign
  // content; appending would leave two blocks in the file.
  do_Bin2c(state, log);
  EXPECT_EQ(ReadFile(Out()), CrLf(kSixC) + "\r\n");
#ifndef _WIN32  // Windows keeps only the read-only flag of these
  EXPECT_EQ(std::filesystem::status(Out()).permissions(), mode);
#endif
  // Nothing is left beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(Out()).parent_path()),
                          std::filesystem::directory_iterator()),
            2);
}

// The log gets the error line and the detail with the path, but OutputLines gets the first line
// alone. The second half shows that OverwriteFlag does not cost the user an existing file when the
// input cannot be loaded: "good" is still there.
TEST_F(CommandFixture, MissingInputShowsTheErrorLineAndStoresNothing) {
  state.Settings.InputFile = dir.Path("missing.bin");
  state.Settings.OutputFile = Out();
  EXPECT_FALSE(do_Bin2Pas(state, log));
  EXPECT_EQ(log.lines, (std::vector<std::string>{"Error while Load-Bin-File", dir.Path("missing.bin") + ": File not found."}));
  EXPECT_EQ(state.OutputLines->ToVector(), std::vector<std::string>{"Error while Load-Bin-File"});
  EXPECT_FALSE(std::filesystem::exists(Out()));
  WriteFile(Out(), "good");
  state.OverwriteFlag = true;
  EXPECT_FALSE(do_Bin2c(state, log));
  EXPECT_EQ(ReadFile(Out()), "good");
}

// No line of values stands between the braces, so the result has three lines instead of an empty
// row.
TEST_F(CommandFixture, EmptyInputDeclaresZeroElements) {
  WriteFile(dir.Path("empty.bin"), "");
  state.Settings.InputFile = dir.Path("empty.bin");
  do_Bin2c(state, log);
  EXPECT_EQ(log.lines, (std::vector<std::string>{"  const unsigned char My_Array[0] =", "  {", "  };"}));
}

TEST_F(CommandFixture, NumberTextsAreParsedByTheIntegerRule) {
  state.Settings.ValuesPerLine = "$2";
  state.Settings.Spaces = " 0";
  do_Bin2c(state, log);
  EXPECT_EQ(log.lines[2], "0x00, 0x01,");
}

// The values text is parsed first, then the spaces text; either stops the
// command before the log or the output file are touched.
struct BadNumber {
  const char* values;
  const char* spaces;
  const char* message;
};

class CommandBadNumber : public CommandFixture, public testing::WithParamInterface<BadNumber> {};

TEST_P(CommandBadNumber, LeavesLogAndOutputFileAsTheyWere) {
  state.Settings.OutputFile = Out();
  WriteFile(Out(), "kept\r\n");
  log.lines = {"previous"};
  state.Settings.ValuesPerLine = GetParam().values;
  state.Settings.Spaces = GetParam().spaces;
  EXPECT_THROW_MSG(do_Bin2Pas(state, log), ConversionError, GetParam().message);
  EXPECT_EQ(log.lines, std::vector<std::string>{"previous"});
  EXPECT_EQ(ReadFile(Out()), "kept\r\n");
}

// A blank is accepted in front of a number but not behind it or within it. In the third case both
// texts are bad and the message quotes 'x', which shows that the values text is parsed first.
INSTANTIATE_TEST_SUITE_P(Texts, CommandBadNumber,
                         testing::Values(BadNumber{"abc", "10", "'abc' is not a valid integer value"},
                                         BadNumber{"16 ", "10", "'16 ' is not a valid integer value"},
                                         BadNumber{"x", "y", "'x' is not a valid integer value"},
                                         BadNumber{"16", "1 0", "'1 0' is not a valid integer value"}));

// One value per line makes 1024 lines of 2147483647 blanks each, about 2 TiB of text. The failure
// must come before the output file is created, and the same state must work again once its
// settings are small, so nothing of the failed run may linger in it.
TEST_F(CommandFixture, HugeSpacesIsOutOfMemoryAndTheProgramGoesOn) {
  WriteFile(dir.Path("1k.bin"), std::string(1024, 'k'));
  state.Settings.InputFile = dir.Path("1k.bin");
  state.Settings.Spaces = "2147483647";
  state.Settings.ValuesPerLine = "1";
  state.Settings.OutputFile = Out();
  EXPECT_THROW(do_Bin2c(state, log), OutOfMemoryError);
  EXPECT_FALSE(std::filesystem::exists(Out()));
  state.Settings.InputFile = dir.Path("six.bin");
  state.Settings.Spaces = "2";
  state.Settings.ValuesPerLine = "4";
  EXPECT_TRUE(do_Bin2c(state, log));
  EXPECT_EQ(ReadFile(Out()), CrLf(kSixC) + "\r\n");
}

// dir.Path("") names the test directory itself, which cannot be opened as a file.
TEST_F(CommandFixture, OutputNameThatIsADirectoryIsAFolder) {
  state.Settings.OutputFile = dir.Path("");
  EXPECT_THROW_MSG(do_Bin2c(state, log), InOutError, "Is a folder");
  EXPECT_EQ(log.lines, kSixC);  // shown before the store failed
}

// The last character decides: a full stop is added if its code is above that of '.', 0x2E. Thus
// 'e' (0x65) and '5' (0x35) get one, while ')' (0x29), the quote (0x27), the blank (0x20) and '.'
// itself do not. An empty text has no last character and stays empty.
TEST(ErrorTexts, FullStopOnlyAfterCharactersThatSortAfterIt) {
  EXPECT_EQ(WithFullStop("'abc' is not a valid integer value"), "'abc' is not a valid integer value.");
  EXPECT_EQ(WithFullStop("I/O error 5"), "I/O error 5.");
  EXPECT_EQ(WithFullStop("Done."), "Done.");
  EXPECT_EQ(WithFullStop("x (y)"), "x (y)");
  EXPECT_EQ(WithFullStop("'abc '"), "'abc '");
  EXPECT_EQ(WithFullStop("trailing "), "trailing ");
  EXPECT_EQ(WithFullStop(""), "");
  EXPECT_EQ(ErrorMessage(std::bad_alloc()), "Out of memory");
}

}  // namespace

namespace {

// A window's log shows what a user must hear of below the command's lines,
// which alone a command stores; the default reading's own account stays on
// a console.
TEST_F(CommandFixture, TheLogShowsWhatIsSaidBelowTheLines) {
  WriteFile(dir.Path("blank.hex"), " :0100000001FE\n:00000001FF\n");
  state.Settings.InputFile = dir.Path("blank.hex");
  // Without indentation the closing line is exactly "};", which the checks below compare with.
  state.Settings.Spaces = "0";
  state.Switches.Set(kInputSwitch.text, "ihex");
  EXPECT_TRUE(do_Mhx2c(state, log));
  const std::string said = dir.Path("blank.hex") + ":1: blanks before the record ignored on 1 line; -verify refuses them.";
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines.back(), said);
  EXPECT_EQ(state.OutputLines->ToVector().back(), "};");
  // A lone CR does not end a line here, so the second record counts as text after the first one's
  // checksum. With the switches reset the default reading is used, and its note goes to
  // state.Notes while the log still ends with the array.
  WriteFile(dir.Path("cr.mhx"), "S104000001FA\rS104000102F8\r\n");
  state.Settings.InputFile = dir.Path("cr.mhx");
  state.Switches = SwitchTexts();
  EXPECT_TRUE(do_Mhx2c(state, log));
  EXPECT_EQ(log.lines.back(), "};");
  ASSERT_EQ(state.Notes.lines.size(), 1u);
  EXPECT_EQ(state.Notes.lines[0].text.Plain(),
            dir.Path("cr.mhx") + ":1: text after the record's checksum ignored on 1 line; -verify refuses it.");
}

}  // namespace

namespace {

// C's object form in a log area, as the window runs it: one line, the
// object stored whole, never appended; what the form cannot take refused
// before anything is stored.
TEST_F(CommandFixture, TheObjectFormShowsOneLineAndStoresTheObject) {
  // The target is matched without regard to case and reported in lower case. The symbol in the log
  // line, _My_Array, carries the leading underscore of this target.
  state.Switches.Set("-obj:", "PE-I386");
  state.Switches.Set("-length", "");
  state.Settings.OutputFile = dir.Path("six.o");
  EXPECT_TRUE(do_Bin2c(state, log));
  EXPECT_EQ(log.lines, std::vector<std::string>{"pe-i386 object: _My_Array, 6 bytes"});
  const std::string object = ReadFile(dir.Path("six.o"));
  EXPECT_EQ(object.substr(0, 2), "\x4C\x01");
  // The length 6 is needed because the data begins with a zero byte: built from the literal alone
  // the string would be empty, and an empty string is found in any object.
  EXPECT_NE(object.find(std::string("\0\1\2\3\4\5", 6)), std::string::npos);
  // Given again without -overwrite the object is not appended to.
  EXPECT_THROW_MSG(do_Bin2c(state, log), ConversionError,
                   "The file exists, and this output cannot be appended to it; -overwrite replaces it.");
  EXPECT_EQ(ReadFile(dir.Path("six.o")), object);
  // Array text can be shown in the log when no output name is given, but an object needs a file,
  // so the command returns false and asks for one.
  state.Settings.OutputFile.clear();
  EXPECT_FALSE(do_Bin2c(state, log));
  EXPECT_EQ(log.lines, std::vector<std::string>{"Please define Output-File!"});
}

TEST_F(CommandFixture, WhatTheObjectFormCannotTakeIsRefused) {
  struct Case {
    std::string switchText, value, message;
  };
  for (const Case& c : std::vector<Case>{
           {"-literal", "", "-literal and -obj: are two forms of the array; give one"},
           {"-asm:", "elf64", "-asm: and -obj: are two forms of the array; give one"},
           {"-static", "", "-static does not apply to the -obj: form: an object file's symbols are global"},
           {"-type:", "uint32_t", "-obj: defines bytes: -type: takes a character type such as uint8_t, not uint32_t"},
           {"-section:", ".blob", "-obj:mach-o-arm64 takes -section: as segment,section of letters, digits, _ and . "
                                  "(16 at most each), such as __DATA,__const; '.blob' is none"},
       }) {
    SCOPED_TRACE(c.switchText);
    // A new State for each case keeps the switch of one case from causing the refusal in the next;
    // only the settings are carried over.
    State s;
    s.Settings = state.Settings;
    s.Settings.OutputFile = dir.Path("refused.o");
    s.Switches.Set("-obj:", "mach-o-arm64");
    s.Switches.Set(c.switchText, c.value);
    EXPECT_THROW_MSG(do_Bin2c(s, log), ConversionError, c.message);
    EXPECT_FALSE(std::filesystem::exists(dir.Path("refused.o")));
  }
  // like: takes the target from an existing object file. six.bin holds plain data bytes, so there
  // is no target to read from it, and the message names the file.
  state.Switches.Set("-obj:", "like:" + dir.Path("six.bin"));
  EXPECT_THROW_MSG(do_Bin2c(state, log), ConversionError,
                   dir.Path("six.bin") + " is no object file to take the target from: it begins as no ELF, COFF or 64-bit "
                                         "Mach-O object");
}

}  // namespace

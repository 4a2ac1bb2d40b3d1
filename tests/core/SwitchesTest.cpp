/*
 * Checks the way from a raw command line to settings: SplitCommandLine cuts the line into
 * arguments, ParseSwitches matches them against the switch table, and ApplySwitches copies the
 * values found into a State. Values stay text all the way, so a bad number passes here and fails
 * when a command parses it. Unknown arguments are collected and turn on the help, whose exact text
 * is checked as well.
 */
#include <gtest/gtest.h>

#include "session/Help.h"
#include "session/SwitchTable.h"
#include "platform/CommandLine.h"
#include "TestSupport.h"

namespace {

using Args = std::vector<std::string>;

// Only the blanks and tabs around a value are cut: the blank inside My Data stays, and $10 is kept
// as text, not turned into 16.
TEST(Switches, ValuesFillTheSettingsTrimmedWithTheirCaseKept) {
  SwitchResult r = ParseSwitches({"-SPACES: 4 ", "-Values:\t$10", "-File:My Data/Rom.MHX", "-out:Out.C",
                                  "-ARRAY:Boot_Rom", "-Overwrite"});
  State state;
  ApplySwitches(r, state);
  EXPECT_EQ(state.Settings.Spaces, "4");
  EXPECT_EQ(state.Settings.ValuesPerLine, "$10");
  EXPECT_EQ(state.Settings.InputFile, "My Data/Rom.MHX");
  EXPECT_EQ(state.Settings.OutputFile, "Out.C");
  EXPECT_EQ(state.ArrayName, "Boot_Rom");
  EXPECT_TRUE(state.OverwriteFlag);
  EXPECT_FALSE(r.Help);
  EXPECT_EQ(r.SelectedCommand, nullptr);
}

// A switch with nothing after its colon sets an empty text, which differs from a switch not given:
// that one leaves the setting as it was, here the defaults 10 and My_Array.
TEST(Switches, UntouchedSettingsKeepTheirTextsAndABareValueEmptiesOne) {
  State state;
  state.Settings.OutputFile = "old.c";
  ApplySwitches(ParseSwitches({"-out:", "-values:abc"}), state);
  EXPECT_EQ(state.Settings.OutputFile, "");
  EXPECT_EQ(state.Settings.ValuesPerLine, "abc");
  EXPECT_EQ(state.Settings.Spaces, "10");
  EXPECT_EQ(state.ArrayName, "My_Array");
  EXPECT_FALSE(state.OverwriteFlag);
}

TEST(Switches, LaterSwitchWins) {
  SwitchResult r = ParseSwitches({"-file:a", "-bin2c", "-file:b", "-mhx2pas"});
  State state;
  ApplySwitches(r, state);
  EXPECT_EQ(state.Settings.InputFile, "b");
  // Commands are told apart by the address of their table row, so the test compares pointers.
  EXPECT_EQ(r.SelectedCommand, &kMhx2PasCommand);
}

// What one argument alone should give; a null command means that none is selected.
struct MatchCase {
  const char* arg;
  const CommandRow* command;
  bool help;
  bool close;
  bool overwrite;
  bool wrong;
};

class SwitchMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(SwitchMatch, ByLowerCasedPrefixFirstInTableOrder) {
  const MatchCase& m = GetParam();
  SwitchResult r = ParseSwitches({m.arg});
  EXPECT_EQ(r.SelectedCommand, m.command);
  EXPECT_EQ(r.Help, m.help);
  EXPECT_EQ(r.Close, m.close);
  // Value returns null for a switch that was not given, so a pointer that is not null is enough to
  // show the match, even with an empty value.
  EXPECT_EQ(r.Value("-overwrite") != nullptr, m.overwrite);
  EXPECT_EQ(r.WrongParameters, m.wrong ? Args{m.arg} : Args{});
}

// A match needs only the start of the argument: -hex counts as -h, and -bin2cpp as -bin2c.
// -overwritten is wrong because it parts from -overwrite at the tenth character, t against e.
// -spaces is wrong without its colon, and an empty argument is passed over without asking for
// help.
INSTANTIATE_TEST_SUITE_P(
    Table, SwitchMatch,
    testing::Values(MatchCase{"-h", nullptr, true, false, false, false},
                    MatchCase{"-H", nullptr, true, false, false, false},
                    MatchCase{"-help", nullptr, true, false, false, false},
                    MatchCase{"-hex", nullptr, true, false, false, false},
                    MatchCase{"-bin2pas", &kBin2PasCommand, false, false, false, false},
                    MatchCase{"-Bin2Pas", &kBin2PasCommand, false, false, false, false},
                    MatchCase{"-MHX2PAS", &kMhx2PasCommand, false, false, false, false},
                    MatchCase{"-bin2c", &kBin2cCommand, false, false, false, false},
                    MatchCase{"-bin2cpp", &kBin2cCommand, false, false, false, false},
                    MatchCase{"-mhx2c", &kMhx2cCommand, false, false, false, false},
                    MatchCase{"-mhx2bin", &kMhx2binCommand, false, false, false, false},
                    MatchCase{"-Mhx2Bin", &kMhx2binCommand, false, false, false, false},
                    MatchCase{"-close", nullptr, false, true, false, false},
                    MatchCase{"-CLOSEd", nullptr, false, true, false, false},
                    MatchCase{"-overwrite", nullptr, false, false, true, false},
                    MatchCase{"-Overwrites", nullptr, false, false, true, false},
                    MatchCase{"-Overwrite:yes", nullptr, false, false, true, false},
                    MatchCase{"-overwritten", nullptr, true, false, false, true},
                    MatchCase{"-x", nullptr, true, false, false, true},
                    MatchCase{"bin2c", nullptr, true, false, false, true},
                    MatchCase{"-spaces", nullptr, true, false, false, true},
                    MatchCase{"", nullptr, false, false, false, false}));

// A valid command in between does not cancel the help, and the wrong arguments keep their order
// and their case.
TEST(Switches, UnknownArgumentBesideACommandRequestsHelp) {
  SwitchResult r = ParseSwitches({"-x", "-mhx2pas", "-Y"});
  EXPECT_TRUE(r.Help);
  EXPECT_EQ(r.WrongParameters, (Args{"-x", "-Y"}));
}

TEST(Help, FifteenLinesExactly) {
  RecordingLog log;
  log.lines = {"old"};
  do_help(log);
  // Fifteen lines, with old gone, show that the help replaces the log's content and does not add
  // to it.
  ASSERT_EQ(log.lines.size(), 15u);
  EXPECT_EQ(log.lines[0], "Tabulatrix Parameters:");
  EXPECT_EQ(log.lines[1], std::string(22, '-'));
  EXPECT_EQ(log.lines[2], "-spaces:###    => Insert spaces at the beginning of each line");
  EXPECT_EQ(log.lines[6], "-overwrite     => Overwrites existing outfile (default:append)");
  EXPECT_EQ(log.lines[14], "-h             => This help menu");
  // The columns are lined up with blanks, so a tab anywhere would break them.
  for (const std::string& line : log.lines) EXPECT_EQ(line.find('\t'), std::string::npos);
  EXPECT_EQ(WrongParameterLine("-x"), "Wrong Parameter:-x");
}

struct SplitCase {
  const char* line;
  Args args;
};

class CommandLineSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, WindowsRules) { EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().args); }

// Control characters such as 0x01, CR and LF part arguments just as blanks do. Quotes may open in
// the middle of an argument and are dropped, an unclosed one runs to the end of the line, and
// backslashes are plain characters. An argument of empty quotes vanishes, so a "" b gives two
// arguments. The literal is broken after \x01 because the c behind it would otherwise be read as a
// hex digit.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineSplit,
    testing::Values(SplitCase{"", {}}, SplitCase{"   \t ", {}}, SplitCase{"-h", {"-h"}},
                    SplitCase{"  -file:a.bin   -bin2c ", {"-file:a.bin", "-bin2c"}},
                    SplitCase{"a\tb\x01" "c\r\nd", {"a", "b", "c", "d"}},
                    SplitCase{"\"-file:C:\\My Data\\rom.mhx\" -mhx2c", {"-file:C:\\My Data\\rom.mhx", "-mhx2c"}},
                    SplitCase{"-file:\"My Data\"\\rom.mhx", {"-file:My Data\\rom.mhx"}},
                    SplitCase{"\"-spaces: 4 \"", {"-spaces: 4 "}}, SplitCase{"a \"\" b", {"a", "b"}},
                    SplitCase{"a\"\"b", {"ab"}}, SplitCase{"\"unclosed quote", {"unclosed quote"}}));

// The quotes carry the blanks through the splitting, and the switch parser then trims them.
TEST(Switches, QuotedValueWithBlanksAroundIsTrimmed) {
  State state;
  ApplySwitches(ParseSwitches(SplitCommandLine("\"-spaces: 4 \"")), state);
  EXPECT_EQ(state.Settings.Spaces, "4");
}

}  // namespace

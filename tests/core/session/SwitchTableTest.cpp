/*
 * Checks the way from command-line text to settings: SplitCommandLine cuts a line into arguments,
 * ParseSwitches matches them against the catalogue and collects values, the chosen command, help
 * requests and wrong arguments, and ApplySwitches then writes the values into a State. The other
 * tests hold the help texts, the man page's table and the version numbers in the documents against
 * what the program itself reports, so that a change on one side shows up. Those that read
 * documents build their paths from TABULATRIX_TEST_DATA and need the source tree around it.
 */
#include <gtest/gtest.h>
#include <cctype>
#include <sstream>

#include "session/Help.h"
#include "session/SwitchTable.h"
#include "platform/CommandLine.h"
#include "TestSupport.h"
#include "session/Catalog.h"

namespace {

using Args = std::vector<std::string>;

// Switch names are matched in any case, while values keep theirs and lose the blanks and tabs
// around them. "$10" arrives as text, since numbers are not parsed at this stage. Giving no
// command is no error: Help stays false and SelectedCommand is null.
TEST(Switches, ValuesFillTheSettingsTrimmedWithTheirCaseKept) {
  SwitchResult r = ParseSwitches(Catalog::Standard(), {"-SPACES: 4 ", "-Values:\t$10", "-File:My Data/Rom.MHX", "-out:Out.C",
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

// A switch given with nothing after its colon is different from one not given: "-out:" empties the
// old name, while the spaces text, array name and overwrite flag keep their defaults. "abc" is
// stored as it is; it is the command that refuses it when it parses the text.
TEST(Switches, UntouchedSettingsKeepTheirTextsAndABareValueEmptiesOne) {
  State state;
  state.Settings.OutputFile = "old.c";
  ApplySwitches(ParseSwitches(Catalog::Standard(), {"-out:", "-values:abc"}), state);
  EXPECT_EQ(state.Settings.OutputFile, "");
  EXPECT_EQ(state.Settings.ValuesPerLine, "abc");
  EXPECT_EQ(state.Settings.Spaces, "10");
  EXPECT_EQ(state.ArrayName, "My_Array");
  EXPECT_FALSE(state.OverwriteFlag);
}

// This holds for values and commands alike: of two commands the last one is selected, and the
// first is dropped without a wrong parameter or an error.
TEST(Switches, LaterSwitchWins) {
  SwitchResult r = ParseSwitches(Catalog::Standard(), {"-file:a", "-bin2c", "-file:b", "-mhx2pas"});
  State state;
  ApplySwitches(r, state);
  EXPECT_EQ(state.Settings.InputFile, "b");
  EXPECT_EQ(r.SelectedCommand, Catalog::Standard().FindCommand("-mhx2pas"));
}

// One argument and all that it should set. The command is compared by address, so it must be the
// catalogue's own row and not an equal copy.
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
  SwitchResult r = ParseSwitches(Catalog::Standard(), {m.arg});
  EXPECT_EQ(r.SelectedCommand, m.command);
  EXPECT_EQ(r.Help, m.help);
  EXPECT_EQ(r.Close, m.close);
  EXPECT_EQ(r.Value("-overwrite") != nullptr, m.overwrite);
  // A wrong argument is reported as it was typed, which is why the expected list is built from
  // m.arg.
  EXPECT_EQ(r.WrongParameters, m.wrong ? Args{m.arg} : Args{});
}

// An argument matches when it begins with a switch's text, so "-hex" is help, "-bin2cpp" is -bin2c
// and "-Overwrite:yes" is the plain flag. "-overwritten" departs from "-overwrite" at its last
// letter and is wrong, as is "-spaces", which lacks the colon that belongs to the switch. Wrong
// arguments also ask for help, but an empty one is passed over without any effect.
INSTANTIATE_TEST_SUITE_P(
    Table, SwitchMatch,
    testing::Values(MatchCase{"-h", nullptr, true, false, false, false},
                    MatchCase{"-H", nullptr, true, false, false, false},
                    MatchCase{"-help", nullptr, true, false, false, false},
                    MatchCase{"-hex", nullptr, true, false, false, false},
                    MatchCase{"-bin2pas", Catalog::Standard().FindCommand("-bin2pas"), false, false, false, false},
                    MatchCase{"-Bin2Pas", Catalog::Standard().FindCommand("-bin2pas"), false, false, false, false},
                    MatchCase{"-MHX2PAS", Catalog::Standard().FindCommand("-mhx2pas"), false, false, false, false},
                    MatchCase{"-bin2c", Catalog::Standard().FindCommand("-bin2c"), false, false, false, false},
                    MatchCase{"-bin2cpp", Catalog::Standard().FindCommand("-bin2c"), false, false, false, false},
                    MatchCase{"-mhx2c", Catalog::Standard().FindCommand("-mhx2c"), false, false, false, false},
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

// Help is set although a valid command stands between the wrong arguments. These are collected in
// the order given and with their case kept.
TEST(Switches, UnknownArgumentBesideACommandRequestsHelp) {
  SwitchResult r = ParseSwitches(Catalog::Standard(), {"-x", "-mhx2pas", "-Y"});
  EXPECT_TRUE(r.Help);
  EXPECT_EQ(r.WrongParameters, (Args{"-x", "-Y"}));
}

TEST(Help, FifteenLinesExactly) {
  // The old line shows that the help replaces the log's content; were it added instead, there
  // would be 16 lines.
  RecordingLog log;
  log.lines = {"old"};
  do_help(log, Catalog::Standard());
  ASSERT_EQ(log.lines.size(), 15u);
  EXPECT_EQ(log.lines[0], "Tabulatrix Parameters:");
  // The rule is as long as the title above it, 22 characters.
  EXPECT_EQ(log.lines[1], std::string(22, '-'));
  EXPECT_EQ(log.lines[2], "-spaces:###    => Insert spaces at the beginning of each line");
  EXPECT_EQ(log.lines[6], "-overwrite     => Overwrites existing outfile (default:append)");
  EXPECT_EQ(log.lines[14], "-h             => This help menu");
  // The columns are lined up with blanks, so that they do not depend on the tab width of the place
  // that shows them.
  for (const std::string& line : log.lines) EXPECT_EQ(line.find('\t'), std::string::npos);
  EXPECT_EQ(WrongParameterLine("-x"), "Wrong Parameter:-x");
}

// The help texts as they stand, word for word: the table makes them, and a
// row moved or changed shows here.
TEST(Help, TheTextsWordForWord) {
  const std::vector<std::string> part{
      "Tabulatrix Parameters:",
      "----------------------",
      "-spaces:###    => Insert spaces at the beginning of each line",
      "-values:###    => Number of values per line within the array",
      "-file:filename => Input File",
      "-out:filename  => Output File (optional)",
      "-overwrite     => Overwrites existing outfile (default:append)",
      "-array:name    => Defines the name of the array",
      "-bin2pas       => Start bin-to-pas conversion",
      "-mhx2pas       => Start mhx-to-pas conversion",
      "-bin2c         => Start bin-to-C conversion",
      "-mhx2c         => Start mhx-to-C conversion",
      "-mhx2bin       => Start mhx-to-bin conversion",
      "-close         => Close the program when finished",
      "-h             => This help menu",
  };
  EXPECT_EQ(HelpLines(Catalog::Standard()), part);
  // The long help begins with the short one unchanged. The added switches stand below it in groups
  // with a blank line and mostly a heading before them, so a new row must not appear among the
  // first 15 lines.
  std::vector<std::string> added = part;
  added.insert(added.end(), {
                                "",
                                "Record input of -mhx2pas, -mhx2c and -mhx2bin:",
                                "-input:format  => mhx (default: S1 and S2), srec (S1, S2, S3), ihex, elf, uf2, titxt or bin (raw bytes); "
                                "@ADDRESS moves it",
                                "-verify        => Check each record's length and checksum",
                                "-fill:###      => Byte for the gaps between records (default:255)",
                                "-range:a,b     => Image of exactly the addresses a to b",
                                "-merge:f,name  => One more input FORMAT[@ADDRESS],NAME after -file:'s",
                                "-overlap:later => Where inputs (or -crc:) set different bytes, the later wins",
                                "-crc:alg       => Checksum ALG[@ADDRESS][,FIRST], written at ADDRESS",
                                "-write:format  => The image as bin, ihex, srec, vmem, coe, mif, titxt or uf2 (default: bin)",
                                "-pad:###       => Widen each run of data to ###-byte boundaries, a power of two",
                                "-put:what@a    => Write u8=, u16=, u32=, u64=, length or text= at ADDRESS",
                                "-swap:#        => Swap the bytes within each group of 2, 4 or 8 as written",
                                "-family:name   => UF2 family NAME or 0xID (,anywhere: any start address)",
                                "-keep:names    => Of an ELF input only these sections (* and ? match)",
                                "-drop:names    => Of an ELF input not these sections (* and ? match)",
                                "",
                                "Declarations of the array commands (C only: -literal to -section:):",
                                "-literal       => C string-literal pieces, compiled far faster (C only)",
                                "-asm:target    => GNU assembler source for elf32, elf64, coff32, coff64 or macho64 (C only)",
                                "-obj:target    => Object file for elf32-i386, elf64-x86-64, elf32-littlearm, elf32-bigarm, "
                                "elf64-littleaarch64, elf32-littleriscv, elf64-littleriscv, elf32-avr, pe-i386, pe-x86-64, "
                                "pe-aarch64-little, mach-o-x86-64, mach-o-arm64 or like:FILE (C only)",
                                "-static        => Static storage: the array stays within its file",
                                "-align:###     => Align the array to ### bytes, a power of two",
                                "-section:name  => Place the array in that linker section",
                                "-type:name     => Element type (default: unsigned char, byte)",
                                "-length        => A constant Name_length with the element count",
                                "-address       => A constant Name_address with the first address (Mhx)",
                                "",
                                "-info          => The memory map: inputs, data, gaps, start, checksum",
                                "-word:bits     => Words of 16, 32 or 64 bits (then ,le or ,be) for arrays and vmem, coe, mif",
                                "--help         => This help menu with the added switches",
                                "--version      => The program's version",
                                "--list         => Every format, language, writer, checksum, switch and command, a line each",
                            });
  EXPECT_EQ(LongHelpLines(Catalog::Standard()), added);
}

// A switch added to the table never begins with the text of one before it,
// nor one before it with its text, so that no argument changes its meaning;
// and none begins with -h, which asks for help.
TEST(Switches, NoAddedSwitchShadowsAnother) {
  // Each row with a group, which marks an added switch, is compared with all other rows in both
  // directions. Both are needed: a longer new text would be taken by an older switch standing
  // before it, and a shorter new text could take arguments meant for an older one. Two rows
  // without a group are not compared with each other.
  const std::vector<SwitchRow>& table = Catalog::Standard().Switches();
  for (std::size_t i = 0; i < table.size(); ++i)
    for (std::size_t j = 0; j < table.size(); ++j)
      if (i != j && table[i].group) {
        EXPECT_FALSE(table[i].text.starts_with(table[j].text)) << table[i].text << " begins with " << table[j].text;
        EXPECT_FALSE(table[j].text.starts_with(table[i].text)) << table[j].text << " begins with " << table[i].text;
      }
}

// A raw command line and the arguments expected from it; the line holds arguments alone, with no
// program name in front.
struct SplitCase {
  const char* line;
  Args args;
};

class CommandLineSplit : public testing::TestWithParam<SplitCase> {};

TEST_P(CommandLineSplit, WindowsRules) { EXPECT_EQ(SplitCommandLine(GetParam().line), GetParam().args); }

// Blanks, tabs, line ends and the control character \x01 separate arguments. Quotes are dropped,
// may open in the middle of an argument and protect the blanks within them; one left open runs to
// the end of the line. An argument that is nothing but "" vanishes, so a "" b gives two.
// Backslashes in these paths are kept. The literal after \x01 is split in two because a following
// c would be read as a further hexadecimal digit.
INSTANTIATE_TEST_SUITE_P(
    Lines, CommandLineSplit,
    testing::Values(SplitCase{"", {}}, SplitCase{"   \t ", {}}, SplitCase{"-h", {"-h"}},
                    SplitCase{"  -file:a.bin   -bin2c ", {"-file:a.bin", "-bin2c"}},
                    SplitCase{"a\tb\x01" "c\r\nd", {"a", "b", "c", "d"}},
                    SplitCase{"\"-file:C:\\My Data\\rom.mhx\" -mhx2c", {"-file:C:\\My Data\\rom.mhx", "-mhx2c"}},
                    SplitCase{"-file:\"My Data\"\\rom.mhx", {"-file:My Data\\rom.mhx"}},
                    SplitCase{"\"-spaces: 4 \"", {"-spaces: 4 "}}, SplitCase{"a \"\" b", {"a", "b"}},
                    SplitCase{"a\"\"b", {"ab"}}, SplitCase{"\"unclosed quote", {"unclosed quote"}}));

// The splitter keeps the blanks inside the quotes and hands on "-spaces: 4 "; they are removed
// later, on the way into the settings.
TEST(Switches, QuotedValueWithBlanksAroundIsTrimmed) {
  State state;
  ApplySwitches(ParseSwitches(Catalog::Standard(), SplitCommandLine("\"-spaces: 4 \"")), state);
  EXPECT_EQ(state.Settings.Spaces, "4");
}

}  // namespace

// The man page's table of which switch applies to which command says what
// the switch table says.
TEST(Switches, TheManPagesTableIsTheTables) {
  std::istringstream page(ReadFile(std::string(TABULATRIX_TEST_DATA) + "/../../packaging/tabulatrix-cli.1"));
  std::string line;
  // Skips to .TS, which opens a table in the page's source; .TE closes it below.
  while (std::getline(page, line) && line != ".TS") {
  }
  std::getline(page, line);  // the format
  std::getline(page, line);  // the commands
  std::vector<const CommandRow*> commands;
  std::istringstream header(line);
  // The heading names the commands without their dash, so "bin2c" is looked up as "-bin2c". Their
  // order fixes which cell of a later row belongs to which command.
  for (std::string name; header >> name;) {
    const CommandRow* found = nullptr;
    for (const CommandRow* c : Catalog::Standard().Commands())
      if (c->switchText == "-" + name) found = c;
    ASSERT_NE(found, nullptr) << name;
    commands.push_back(found);
  }
  std::size_t rows = 0;
  while (std::getline(page, line) && line != ".TE") {
    std::istringstream cells(line);
    std::string text;
    cells >> text;
    ASSERT_TRUE(text.starts_with("\\-")) << line;
    // The page writes the dash as \-, two characters; "\-fill:" becomes "-fill:" before it is
    // compared with the table.
    text = "-" + text.substr(2);
    const SwitchRow* row = nullptr;
    for (const SwitchRow& r : Catalog::Standard().Switches())
      if (r.text == text) row = &r;
    ASSERT_NE(row, nullptr) << text;
    for (const CommandRow* c : commands) {
      // Declared anew for each command, so a cell missing at the end of a row stays empty and
      // counts as "does not apply".
      std::string cell;
      cells >> cell;
      EXPECT_EQ(cell == "yes", Applies(*row, *c)) << text << " with " << c->switchText;
    }
    ++rows;
  }
  // A lower bound, so rows can be added to the page without a change here. It also keeps a page in
  // which no table was found from passing with nothing compared.
  EXPECT_GE(rows, 17u);
}

// The README and the manual pages name the version the programs report:
// a zip name or a find_package version left behind misleads the reader.
TEST(Switches, TheDocumentsNameTheProgramsVersion) {
  // The first character is cut off, leaving the bare version that is searched for in the
  // documents.
  const std::string version = VersionLine("").substr(1);
  // Everything before the last dot: a version 1.2.3 would give 1.2, which is the form expected in
  // find_package.
  const std::string minor = version.substr(0, version.rfind('.'));
  const std::string source = std::string(TABULATRIX_TEST_DATA) + "/../../";
  const std::string readme = ReadFile(source + "README.md");
  EXPECT_NE(readme.find("tabulatrix-" + version + "-windows-x86_64.zip"), std::string::npos) << version;
  // "find_package(Tabulatrix " is 24 characters long, so at + 24 is the first character after it.
  // Calls that go on with a word instead of a digit name no version and are skipped. The cast is
  // needed because isdigit is undefined for negative char values.
  for (std::size_t at = readme.find("find_package(Tabulatrix "); at != std::string::npos;
       at = readme.find("find_package(Tabulatrix ", at + 1))
    if (std::isdigit(static_cast<unsigned char>(readme[at + 24]))) {
      // The blank after the version is compared too, so that 1.2 does not pass for the beginning
      // of 1.20.
      EXPECT_EQ(readme.substr(at, 24 + minor.size() + 1), "find_package(Tabulatrix " + minor + " ")
          << readme.substr(at, 40);
    }
  // The closing quote belongs to the searched text for the same reason: a longer version that
  // merely begins with this one is not accepted.
  for (const char* page : {"packaging/tabulatrix-cli.1", "packaging/tabulatrix.1"})
    EXPECT_NE(ReadFile(source + page).find("\"Tabulatrix " + version + "\""), std::string::npos) << page;
}

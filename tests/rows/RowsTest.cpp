// The rows carry a new input format, output language, switch, record
// writer and checksum: each of the test's own is one file and one row,
// and the console's session runs them like the program's own.

#include <gtest/gtest.h>

#include "Console.h"
#include "Tables.h"
#include "TestRows.h"
#include "TestSupport.h"
#include "base/Errors.h"
#include "platform/System.h"
#include "session/BuildLists.h"
#include "session/Help.h"
#include "session/Catalog.h"

namespace {

using Lines = std::vector<std::string>;

struct Outcome {
  int status = -1;
  std::string out, err;
};

Outcome Session(const Lines& args) {
  Outcome r;
  Console console(TestCatalog(), [&r](int stream, std::string_view text) { (stream == 1 ? r.out : r.err) += text; });
  State state;
  r.status = RunSession(TestCatalog(), args, state, console);
  return r;
}

std::string Text(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + sys::kConsoleLineBreak;
  return text;
}

struct RowsTest : testing::Test {
  RowsTest() { WriteFile(In(), "@8000\n00 01 A2\nFF\n@8010\n10\nq\n20\n"); }
  std::string In() const { return dir.Path("in.txt"); }
  TempDir dir;
};

TEST_F(RowsTest, TheNewFormatLanguageAndSwitchRunThroughTheSession) {
  const Outcome upper = Session({"-file:" + In(), "-input:ZTXT", "-zhex", "-values:4", "-spaces:1"});
  EXPECT_EQ(upper.status, 0) << upper.err;
  EXPECT_EQ(upper.out, Text({" My_Array:", " 0001A2FF", " FFFFFFFF", " FFFFFFFF", " FFFFFFFF", " 10"}) + "");
  const Outcome lower = Session({"-file:" + In(), "-input:ztxt", "-zhex", "-zlower", "-values:16", "-spaces:0"});
  EXPECT_EQ(lower.out, Text({"My_Array:", "0001a2ffffffffffffffffffffffffff", "10"}));
  // The new format with a language of the program's, and its facts.
  const Outcome c = Session({"-file:" + In(), "-input:ztxt", "-mhx2c", "-address", "-values:17", "-spaces:0"});
  EXPECT_NE(c.out.find("0x00, 0x01, 0xA2, 0xFF, 0xFF,"), std::string::npos) << c.out;
  EXPECT_NE(c.out.find("const unsigned long My_Array_address = 0x00008000UL;"), std::string::npos) << c.out;
}

TEST_F(RowsTest, TheTablesTextsNameTheNewRows) {
  const Outcome help = Session({"--help"});
  EXPECT_NE(help.out.find(Text({"-input:format  => mhx (default: S1 and S2), srec (S1, S2, S3), ihex, elf, uf2, titxt, ztxt (test) or "
                                               "bin (raw bytes); @ADDRESS moves it"})),
            std::string::npos);
  EXPECT_NE(help.out.find(Text({"", "Test rows:", "-zlower        => Lower-case digits (test)"})), std::string::npos);
  // -h lists the commands, so the new one too.
  const Lines shortHelp = HelpLines(TestCatalog());
  EXPECT_EQ(shortHelp.size(), 16u);
  EXPECT_EQ(shortHelp[13], "-zhex          => Start mhx-to-hexlines conversion (test)");

  const Outcome format = Session({"-file:" + In(), "-input:coff", "-zhex"});
  EXPECT_EQ(format.err, Text({"tabulatrix-cli: 'coff' is not an input format; -input: takes mhx, srec, ihex, elf, uf2, titxt, ztxt or bin."}));
  const Outcome notApplying = Session({"-file:" + In(), "-mhx2c", "-zlower"});
  EXPECT_EQ(notApplying.status, 1);
  EXPECT_EQ(notApplying.err, Text({"tabulatrix-cli: -zlower does not apply to -mhx2c: it is for -zhex."}));
  // -write: and -crc: name the new writer and checksum where they list theirs.
  EXPECT_NE(help.out.find("=> The image as bin, ihex, srec, vmem, coe, mif, titxt, uf2 or ztxt (default: bin)"),
            std::string::npos);
  const Outcome crc = Session({"-file:" + In(), "-input:ztxt", "-info", "-crc:crc64"});
  EXPECT_NE(crc.err.find(", neg32, zxor8;"), std::string::npos) << crc.err;
  // The program's switches know the new command.
  const Outcome literal = Session({"-file:" + In(), "-input:ztxt", "-zhex", "-literal"});
  EXPECT_EQ(literal.err, Text({"tabulatrix-cli: -literal does not apply to -zhex: it is for -bin2c and -mhx2c."}));
}

// The new writer writes what the new format reads; the new checksum sums
// into the image and the memory map.
TEST_F(RowsTest, TheNewWriterAndChecksumRunThroughTheSession) {
  const std::string out = dir.Path("out.ztxt");
  const Outcome written = Session({"-file:" + In(), "-input:ztxt", "-mhx2bin", "-write:ztxt", "-crc:zxor8@0x8011",
                                   "-out:" + out});
  ASSERT_EQ(written.status, 0) << written.err;
  // 0x00 ^ 0x01 ^ 0xA2 ^ 0xFF ^ 0x10 = 0x4C
  EXPECT_EQ(ReadFile(out), "@00008000\r\n00 01 A2 FF\r\n@00008010\r\n10 4C\r\nq\r\n");
  const Outcome back = Session({"-file:" + out, "-input:ztxt", "-info"});
  EXPECT_NE(back.out.find(Text({"data\t0x00008000\t0x00008003\t4"})), std::string::npos) << back.out;
  EXPECT_NE(back.out.find(Text({"data\t0x00008010\t0x00008011\t2"})), std::string::npos) << back.out;
  const Outcome map = Session({"-file:" + In(), "-input:ztxt", "-info", "-crc:ZXOR8"});
  EXPECT_NE(map.out.find(Text({"zxor8\t0x4C"}).substr(0, 11)), std::string::npos) << map.out;
}

// --list and the CMake functions' lists carry the new rows.
TEST_F(RowsTest, TheListsNameTheNewRows) {
  const Outcome list = Session({"--list"});
  EXPECT_EQ(list.status, 0);
  for (const char* row : {"input\tztxt\t", "write\tztxt\t", "language\thexlines\t", "checksum\tzxor8\t",
                          "switch\t-zlower\t", "command\t-zhex\t"})
    EXPECT_NE(list.out.find(Text({row})), std::string::npos) << row;
  const std::string lists = BuildFunctionLists(TestCatalog());
  for (const char* names : {"set(_TABULATRIX_INPUTS \"bin;mhx;srec;ihex;elf;uf2;titxt;ztxt\")",
                            "set(_TABULATRIX_WRITERS \"bin;ihex;srec;vmem;coe;mif;titxt;uf2;ztxt\")",
                            "set(_TABULATRIX_LANGUAGES \"C;HEXLINES;PASCAL\")", ";neg32;zxor8\")"})
    EXPECT_NE(lists.find(names), std::string::npos) << names << "\n" << lists;
}

// The check of the help and the manual meets the new rows, which the
// manual does not describe.
TEST_F(RowsTest, TheTablesCheckMeetsTheNewRows) {
  const std::vector<std::string> problems = tables::Problems(TestCatalog(), TABULATRIX_MAN_PAGE);
  EXPECT_EQ(problems, (std::vector<std::string>{"the manual's -input: leaves out ztxt", "the manual's -write: leaves out ztxt",
                                                "the manual's -crc: leaves out zxor8",
                                                "the manual's table has no column for -zhex",
                                                "the manual's table has no row for -zlower"}));
}

}  // namespace

/*
 * Runs the command-line program with given arguments and compares its exit status, standard
 * output, standard error and output files with what is expected. The fixture fills a temporary
 * directory with input files; a test adds its own, calls RunCli there and reads back what the run
 * left. Expected console text is passed through ConsoleText first, while output files are compared
 * byte for byte. The tests hold the program to three statuses: 0 for success, 1 for a command that
 * failed or was refused, 2 for a wrong call. Help and switch names come from the catalog where
 * possible, so many expectations follow the table by themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "session/Help.h"
#include "session/SwitchTable.h"
#include "TestSupport.h"
#include "session/Catalog.h"

namespace {

// Builds the expected help from the same catalog rows the program uses, so a new row needs no
// change here. The lines are joined with a plain newline first and converted as one text.
std::string HelpText() {
  std::string text;
  for (std::string_view line : HelpLines(Catalog::Standard())) text += std::string(line) + "\n";
  return ConsoleText(text);
}

// GoogleTest constructs a new fixture for each test, so an output file left by one test cannot
// make another append to it or find it present.
struct Cli : testing::Test {
  Cli() {
    // The length is given because the literal begins with a NUL byte: without it the string would
    // end there and the file would be empty.
    WriteFile(dir.Path("a.bin"), std::string("\0\1\2\3\4\5", 6));
    // One value a line turns this file into 1024 lines, which the out-of-memory case below counts
    // on.
    WriteFile(dir.Path("1k.bin"), std::string(1024, 'k'));
    WriteFile(dir.Path("w.mhx"), ReadFile(DataFile("worked_example.mhx")));
  }
  TempDir dir;
};

TEST_F(Cli, HelpGoesToStandardOutput) {
  // The first list names its type because the bare lists after it take theirs from it. The cases
  // show that help wins over a command beside it, that upper case works and that empty arguments
  // are passed over.
  for (std::vector<std::string> args : {std::vector<std::string>{"-h"}, {"-H", "-bin2c", "-file:a.bin"}, {"", "-h", ""}}) {
    CliRun run = RunCli(dir, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, HelpText());
    EXPECT_EQ(run.err, "");
  }
}

// No arguments is a call without a command: the usage on standard error,
// status 2, as for any run that names no command.
TEST_F(Cli, NoArgumentsIsAUsageError) {
  // A lone empty argument counts as no argument, and a file name by itself does not choose a
  // command.
  for (std::vector<std::string> args : {std::vector<std::string>{}, {""}, {"-file:a.bin"}}) {
    CliRun run = RunCli(dir, args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, HelpText());
  }
}

TEST_F(Cli, LongHelpAndVersion) {
  std::string longHelp;
  for (std::string_view line : LongHelpLines(Catalog::Standard())) longHelp += std::string(line) + "\n";
  // The exact comparison below also proves that the command after --help printed nothing of its
  // own.
  CliRun help = RunCli(dir, {"--help", "-file:w.mhx", "-mhx2c"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out, ConsoleText(longHelp));
  // The help text comes first, as it stands, then the switches added.
  EXPECT_TRUE(help.out.starts_with(HelpText()));
  // The newline put before each name makes the search match only where a line of the help begins
  // with the switch, not where another line mentions it.
  for (const char* added : {"-input:", "-verify", "-fill:", "-range:", "-literal", "-static", "-align:", "-section:",
                            "-type:", "-length", "-address", "--help", "--version"})
    EXPECT_NE(help.out.find(std::string("\n") + added), std::string::npos) << added;
  CliRun version = RunCli(dir, {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, ConsoleText(VersionLine("tabulatrix-cli") + "\n"));
  EXPECT_TRUE(version.out.starts_with("tabulatrix-cli 1.")) << version.out;
}

// --list: a line for each row, KIND, NAME and EXTENSIONS between tabs,
// every switch of the help among them, before any command runs.
TEST_F(Cli, ListGivesEveryRow) {
  CliRun list = RunCli(dir, {"--list", "-file:a.bin", "-bin2c", "-out:a.c"});
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.err, "");
  // The command line also names a command and its output, so a file here would mean that the
  // listing did not stop the run.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("a.c")));
  std::vector<std::string> lines;
  std::string text = list.out;
  // Cuts the output into lines by erasing each one from the front. What remains at the end must be
  // empty, which proves that the last line was ended too.
  for (std::size_t at; (at = text.find('\n')) != std::string::npos; text.erase(0, at + 1)) {
    std::string line = text.substr(0, at);
    // Drops the carriage return of a platform that ends lines with CR LF, so that the rows below
    // compare alike everywhere.
    if (line.ends_with('\r')) line.pop_back();
    lines.push_back(line);
  }
  EXPECT_EQ(text, "");
  const std::set<std::string> kinds{"input", "write", "language", "form", "checksum", "switch", "command"};
  for (const std::string& line : lines) {
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    EXPECT_EQ(kinds.count(line.substr(0, tab)), 1u) << line;
    // A second tab must be there even when the extensions are empty, so a reader can always split
    // a line into three columns.
    EXPECT_NE(line.find('\t', tab + 1), std::string::npos) << line;
  }
  // These are compared as whole lines: "write\ttitxt\t" therefore also states that the row has no
  // extensions.
  for (const char* row : {"input\tmhx\t.mhx", "input\tihex\t.hex .ihx .ihex", "input\tbin\t.bin", "write\tuf2\t.uf2",
                          "write\ttitxt\t", "language\tpascal\t.inc .pas", "form\tasm\t.s", "checksum\tcrc16-modbus\t",
                          "switch\t-h\t", "switch\t-close\t", "switch\t--list\t", "command\t-bin2pas\t",
                          "command\t-info\t"})
    EXPECT_NE(std::find(lines.begin(), lines.end(), row), lines.end()) << row;
  // Walks the catalog itself, so a switch added there is checked without a change here. A row of
  // kind Command such as -bin2pas must appear as "command\t-bin2pas\t", any other as "switch\t"
  // with its name.
  for (const SwitchRow& row : Catalog::Standard().Switches()) {
    const std::string kind = row.kind == SwitchKind::Command ? "command\t" : "switch\t";
    EXPECT_NE(std::find(lines.begin(), lines.end(), kind + std::string(row.text) + "\t"), lines.end()) << row.text;
  }
}

TEST_F(Cli, RecordSwitchesWithABinCommandStoreNothing) {
  for (const std::vector<std::string>& extra : std::vector<std::vector<std::string>>{
           {"-fill:0", "-bin2c"}, {"-fill:nonsense", "-bin2pas"}, {"-input:ihex", "-verify", "-range:1,2", "-bin2c"}}) {
    std::vector<std::string> args{"-file:a.bin", "-out:a.c"};
    args.insert(args.end(), extra.begin(), extra.end());
    CliRun run = RunCli(dir, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_FALSE(std::filesystem::exists(dir.Path("a.c")));
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
  }
  // The message names a switch with its colon but without its value. One switch takes the
  // singular; several are joined in the order given and take the plural, as the next check shows.
  EXPECT_EQ(RunCli(dir, {"-file:a.bin", "-fill:0", "-bin2c"}).err,
            ConsoleText("tabulatrix-cli: -fill: does not apply to -bin2c: it is for the Mhx commands.\n"));
  EXPECT_EQ(RunCli(dir, {"-file:a.bin", "-input:ihex", "-verify", "-range:1,2", "-bin2c"}).err,
            ConsoleText("tabulatrix-cli: -input:, -verify and -range: do not apply to -bin2c: they are for the Mhx "
                    "commands.\n"));
}

TEST_F(Cli, DeclarationSwitchesThatDoNotApplyStoreNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The last row mixes switches of two groups: -fill: belongs to the Mhx commands and -literal to
  // the C ones. No single group fits both, so its message ends without saying what they are for.
  for (const Case& c : std::vector<Case>{
           {{"-file:a.bin", "-literal", "-static", "-bin2pas"},
            "-literal and -static do not apply to -bin2pas: they are for -bin2c and -mhx2c"},
           {{"-file:a.bin", "-address", "-bin2c"}, "-address does not apply to -bin2c: it is for -mhx2pas and -mhx2c"},
           {{"-file:w.mhx", "-length", "-mhx2bin"}, "-length does not apply to -mhx2bin: it is for the array commands"},
           {{"-file:a.bin", "-fill:1", "-literal", "-bin2pas"}, "-fill: and -literal do not apply to -bin2pas"},
       }) {
    std::vector<std::string> args = c.args;
    // Names an output file so that a command run in spite of the refusal would leave a trace. It
    // stands after the command, which a run must accept, since switches are read before the
    // command starts.
    args.push_back("-out:d.out");
    CliRun run = RunCli(dir, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, ConsoleText("tabulatrix-cli: " + c.err + ".\n"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("d.out")));
  }
  // Where they apply: the literal form on standard output.
  CliRun literal = RunCli(dir, {"-file:a.bin", "-literal", "-spaces:0", "-values:3", "-bin2c"});
  EXPECT_EQ(literal.status, 0) << literal.err;
  // Six bytes at three a line give two string pieces. Every byte is a three-digit octal escape, so
  // a following digit cannot become part of it, and the size 6 counts the data only, without a
  // terminating zero.
  EXPECT_NE(literal.out.find(ConsoleText("const unsigned char My_Array[6] =\n\"\\000\\001\\002\"\n\"\\003\\004\\005\";\n")),
            std::string::npos)
      << literal.out;
}

TEST_F(Cli, RecordSwitchesShapeTheImage) {
  // The first record sets the upper address half to 0x0800, so the four data bytes at offset
  // 0x0010 lie at 0x08000010 to 0x08000013. The range 0x0800000E to 0x08000015 includes both ends,
  // eight bytes: two of fill, the four data bytes, two of fill.
  WriteFile(dir.Path("fw.hex"), ":020000040800F2\r\n:040010001122334442\r\n:00000001FF\r\n");
  CliRun run = RunCli(dir, {"-file:fw.hex", "-input:ihex", "-verify", "-fill:0", "-range:0x0800000E,0x08000015",
                            "-out:fw.bin", "-mhx2bin"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(dir.Path("fw.bin")), std::string("\0\0\x11\x22\x33\x44\0\0", 8));
  CliRun bad = RunCli(dir, {"-file:fw.hex", "-input:coff", "-out:fw.bin", "-overwrite", "-mhx2bin"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_EQ(bad.err, ConsoleText("tabulatrix-cli: 'coff' is not an input format; -input: takes mhx, srec, ihex, elf, uf2, titxt or bin.\n"));
  // The refused run had -overwrite and the same output name; the eight bytes of the first run must
  // still be there.
  EXPECT_EQ(ReadFile(dir.Path("fw.bin")).size(), 8U);
}

TEST_F(Cli, UsageErrorsGoToStandardErrorWithStatusTwo) {
  CliRun wrong = RunCli(dir, {"-x", "-file:a.bin", "-out:a.c", "-bin2c", "-Q"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  // Both wrong switches are reported, in their order, although a valid command stands between
  // them.
  EXPECT_EQ(wrong.err, HelpText() + ConsoleText("Wrong Parameter:-x\nWrong Parameter:-Q\n"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("a.c")));

  // A value after a blank, as GNU tools take it: one hint after the lines.
  CliRun gnu = RunCli(dir, {"-file", "a.bin", "-bin2c"});
  EXPECT_EQ(gnu.status, 2);
  EXPECT_EQ(gnu.err, HelpText() + ConsoleText("Wrong Parameter:-file\nWrong Parameter:a.bin\n"
                                              "tabulatrix-cli: switches take their value after a colon: -file:a.bin\n"));

  // -close is a known switch but not a command, so the call is still incomplete, and no wrong
  // parameter is listed.
  CliRun noCommand = RunCli(dir, {"-file:a.bin", "-close"});
  EXPECT_EQ(noCommand.status, 2);
  EXPECT_EQ(noCommand.err, HelpText());
}

TEST_F(Cli, ArrayCommandWithoutOutputNamePrintsLinesWithLf) {
  // Empty arguments between the switches change nothing.
  CliRun run = RunCli(dir, {"-file:a.bin", "", "-spaces:2", "-values:4", "-array:Tab1", "-bin2c", "", "-close"});
  EXPECT_EQ(run.status, 0);
  // The indent of two applies to the declaration and the braces as well as to the values. Six
  // bytes at four a line leave a short last row, which ends without a comma.
  EXPECT_EQ(run.out,
            ConsoleText("  const unsigned char Tab1[6] =\n  {\n  0x00, 0x01, 0x02, 0x03,\n  0x04, 0x05\n  };\n"));
  EXPECT_EQ(run.err, "");
}

TEST_F(Cli, ArrayCommandWithOutputNameWritesWhatTheWindowWould) {
  std::vector<std::string> args{"-file:w.mhx", "-out:w.pas", "-spaces:0", "-mhx2pas"};
  // In a file the lines end with CR LF and a blank line closes the block, so that blocks appended
  // one after another stay apart.
  std::string block =
      "My_Array : Array[1..10] of byte =\r\n(\r\n$DE, $AD, $BE, $EF, $FF, $FF, $FF, $FF, $12, $34\r\n);\r\n\r\n";
  // This run and the next one are both needed: without -overwrite the second appends, which is why
  // two blocks are expected.
  EXPECT_EQ(RunCli(dir, args).out, "");
  EXPECT_EQ(RunCli(dir, args).status, 0);
  EXPECT_EQ(ReadFile(dir.Path("w.pas")), block + block);
  args.push_back("-overwrite");
  RunCli(dir, args);
  EXPECT_EQ(ReadFile(dir.Path("w.pas")), block);
}

TEST_F(Cli, Mhx2binWritesOnlyTheFile) {
  CliRun run = RunCli(dir, {"-file:w.mhx", "-out:w.bin", "-mhx2bin"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(ReadFile(dir.Path("w.bin")), std::string("\xDE\xAD\xBE\xEF\xFF\xFF\xFF\xFF\x12\x34", 10));
}

TEST_F(Cli, ExpectedFailuresPrintTheirLineWithStatusOne) {
  // A failed load stores nothing: a Makefile rule must not see a fresh
  // output file after it.
  WriteFile(dir.Path("x.c"), "good");
  // The value -bin2c only repeats the command and so stands for the default, appending. With it
  // and with -overwrite the old content must survive, so the load has to succeed before the output
  // is touched.
  for (const char* mode : {"-bin2c", "-overwrite"}) {
    CliRun missing = RunCli(dir, {"-file:none.bin", "-out:x.c", "-bin2c", mode});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, ConsoleText("Error while Load-Bin-File\ntabulatrix-cli: none.bin: File not found.\n"));
    EXPECT_EQ(ReadFile(dir.Path("x.c")), "good");
  }
  // A header and an end record, both well formed, but no data record: the file is readable and
  // still counts as a failed load.
  WriteFile(dir.Path("none.mhx"), "S0030000FC\r\nS9030000FC\r\n");
  CliRun noData = RunCli(dir, {"-file:none.mhx", "-out:y.c", "-mhx2c"});
  EXPECT_EQ(noData.err, ConsoleText("Error while Load-MHX-File\ntabulatrix-cli: none.mhx: no data.\n"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("y.c")));

  // An array command without an output name prints its text, but a binary image has no such way
  // out and needs the name.
  CliRun noOut = RunCli(dir, {"-file:w.mhx", "-mhx2bin"});
  EXPECT_EQ(noOut.status, 1);
  EXPECT_EQ(noOut.out, "");
  EXPECT_EQ(noOut.err, ConsoleText("Please define Output-File!\n"));

  CliRun noMhx = RunCli(dir, {"-file:missing.mhx", "-mhx2c"});
  EXPECT_EQ(noMhx.status, 1);
  EXPECT_EQ(noMhx.err, ConsoleText("Error while Load-MHX-File\ntabulatrix-cli: missing.mhx: File not found.\n"));
}

// What a load met, on standard error in a compiler's form: the file, the
// line where a record is at fault, and what the default rule left unread.
// The result and the status stay as they were.
TEST_F(Cli, RecordFaultsAndSkippedRecordsNameTheFile) {
  // The S1 record holds 16 bytes from address 0 and the S3 record 16 more from 0x10. The default
  // rule therefore makes an array of 16, and -input:srec one of 32 without a gap.
  const std::string s1 = "S1130000000102030405060708090A0B0C0D0E0F74\n";
  const std::string s3 = "S3150000001000112233445566778899AABBCCDDEEFF01\n";
  WriteFile(dir.Path("mix.s19"), s1 + s3);
  WriteFile(dir.Path("mix2.s19"), s1 + s3 + s3);
  WriteFile(dir.Path("only3.s37"), s3 + s3);
  WriteFile(dir.Path("fw.hex"), ":0400000001020304F2\n:00000001FF\n");
  WriteFile(dir.Path("sum.s19"), s1 + "S1130010000102030405060708090A0B0C0D0E0F75\n");
  // The length field of the second record reads "0$"; the message quotes it behind the $ that
  // marks a hexadecimal number, hence '$0$'.
  WriteFile(dir.Path("field.hex"), ":0400000001020304F2\n:0$4-000001FF\n");
  // The checksum F9 is right for this record, so its type 07 is the only thing to complain about.
  WriteFile(dir.Path("type.hex"), ":0400000001020304F2\n:00000007F9\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string size = {};  // of the array made
  };
  // Skipped S3 records are only a note with status 0 while S1 data remains, but the reason for a
  // failure when nothing else is left. The row with IHEX shows that format names ignore case.
  for (const Case& c : std::vector<Case>{
           {{"-file:mix.s19", "-mhx2c"}, 0, "tabulatrix-cli: mix.s19: 1 S3 record skipped; -input:srec reads it.\n",
            "[16]"},
           {{"-file:mix2.s19", "-mhx2pas"}, 0,
            "tabulatrix-cli: mix2.s19: 2 S3 records skipped; -input:srec reads them.\n", "[1..16]"},
           {{"-file:mix.s19", "-input:srec", "-mhx2c"}, 0, "", "[32]"},
           {{"-file:only3.s37", "-mhx2c"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: only3.s37: 2 S3 records skipped; -input:srec reads them.\n"},
           {{"-file:fw.hex", "-mhx2c"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: fw.hex: no S1 or S2 records; the file is Intel HEX: "
            "-input:ihex reads it.\n"},
           {{"-file:sum.s19", "-verify", "-mhx2c"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: sum.s19:2: the checksum is 0x75, the record's bytes give "
            "0x64.\n"},
           {{"-file:field.hex", "-input:ihex", "-mhx2c"}, 1,
            "tabulatrix-cli: field.hex:2: '$0$' is not a valid integer value.\n"},
           {{"-file:type.hex", "-input:IHEX", "-mhx2bin", "-out:x.bin"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: type.hex:2: 0x07 is not a record type of Intel HEX.\n"},
       }) {
    CliRun run = RunCli(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args[0];
    EXPECT_EQ(run.err, ConsoleText(c.err)) << c.args[0];
    // Rows that fail give no size; an empty text is found in any output, so this check matters
    // only for the rows that make an array.
    EXPECT_NE(run.out.find(c.size), std::string::npos) << run.out;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.Path("x.bin")));
}

TEST_F(Cli, ErrorsAreOneLineWithTheFullStopAndTouchNoFile) {
  WriteFile(dir.Path("keep.c"), "keep");
  // The literal is split after \0 because the digits 1 and 2 would otherwise join the octal
  // escape. The length 14 is 8 characters, the NUL and 5 more; the first data field is thus a NUL
  // and a 1, shown as \x001.
  WriteFile(dir.Path("zeros.mhx"), std::string("S1050100\0" "12AB\n", 14));
  struct ErrCase {
    std::vector<std::string> args;
    std::string err;
  };
  // The byte count in the second row is exact: 1024 value lines, the declaration and two brackets
  // make 1027 lines with 2147483647 spaces each, 2205465705469, plus 6187 characters of text and
  // line ends. The row expects this to exceed half of the free memory, so it needs a machine with
  // less than about 4.4 TB free.
  for (const ErrCase& c : std::vector<ErrCase>{
           {{"-file:a.bin", "-out:keep.c", "-values:abc", "-bin2c"},
            "tabulatrix-cli: 'abc' is not a valid integer value.\n"},
           {{"-file:1k.bin", "-out:keep.c", "-spaces:2147483647", "-values:1", "-bin2pas"},
            "tabulatrix-cli: 1k.bin: Out of memory: its text would take 2205465711656 bytes with this indent and count of "
            "values a line, more than half of the memory still free.\n"},
           {{"-file:a.bin", "-out:.", "-bin2c"}, "tabulatrix-cli: .: Is a folder.\n"},
           // A field's text is quoted whole, a NUL byte in it too.
           {{"-file:zeros.mhx", "-out:keep.c", "-mhx2c"},
            "tabulatrix-cli: zeros.mhx:1: '$\\x001' is not a valid integer value.\n"},
       }) {
    CliRun run = RunCli(dir, c.args);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, ConsoleText(c.err));
    EXPECT_EQ(run.out, "");
  }
  // Checked once after all rows, since those that name keep.c must leave it neither appended to
  // nor emptied.
  EXPECT_EQ(ReadFile(dir.Path("keep.c")), "keep");
}

}  // namespace

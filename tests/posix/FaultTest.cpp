// Faults injected into the real program: failing and partial writes, odd
// file names, inputs that fail, change or are huge. Each must end in the
// program's message and status, with no output file damaged.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "TestSupport.h"

namespace {

struct Faults : testing::Test {
  Faults() {
    WriteFile(dir.Path("in.bin"), std::string(20000, '\x5a'));
    WriteFile(dir.Path("w.mhx"), ReadFile(DataFile("worked_example.mhx")));
  }
  TempDir dir;
};

struct PartialWrite {
  const char* what;
  std::vector<std::string> args;
};

class PartialWrites : public Faults, public testing::WithParamInterface<PartialWrite> {};

TEST_P(PartialWrites, LeaveTheOutputFileByteIdentical) {
  const std::string before = "existing content\r\n";
  WriteFile(dir.Path("out"), before);
  // The limit lets the write start, then stops it part way.
  CliRun run = RunCli(dir, GetParam().args, CliOptions{.fileSize = 4096});
  EXPECT_EQ(run.status, 1);
  // A size limit is no full disk.
  EXPECT_EQ(run.err, "tabulatrix-cli: out: I/O error 27 (file too large).\n");
  EXPECT_EQ(ReadFile(dir.Path("out")), before);
  // Nothing is left beside it.
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path("")))
    entries += entry.path().filename().string()[0] != '.' || entry.path().filename() == ".." ? 1 : 0;
  EXPECT_EQ(entries, 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PartialWrites,
    testing::Values(PartialWrite{"append_c", {"-file:in.bin", "-out:out", "-bin2c"}},
                    PartialWrite{"overwrite_pascal", {"-file:in.bin", "-out:out", "-overwrite", "-bin2pas"}},
                    PartialWrite{"append_binary", {"-file:in.bin", "-out:out", "-spaces:0", "-values:0", "-bin2c"}}),
    [](const testing::TestParamInfo<PartialWrite>& row) { return std::string(row.param.what); });

TEST_F(Faults, Mhx2binPartialWriteLeavesTheFile) {
  // An image of 70000 bytes from records spread over the address space.
  std::string text;
  for (int a = 0; a < 70000; a += 32) {
    char line[32];
    std::snprintf(line, sizeof line, "S224%06X", a);
    text += line + std::string(64, '7') + "00\n";
  }
  WriteFile(dir.Path("big.mhx"), text);
  for (const char* mode : {"-mhx2bin", "-overwrite"}) {
    WriteFile(dir.Path("out.bin"), "before");
    std::vector<std::string> args{"-file:big.mhx", "-out:out.bin", "-mhx2bin"};
    if (std::string(mode) == "-overwrite") args.push_back(mode);
    CliRun run = RunCli(dir, args, CliOptions{.fileSize = 10000});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tabulatrix-cli: out.bin: I/O error 27 (file too large).\n");
    EXPECT_EQ(ReadFile(dir.Path("out.bin")), "before");
  }
}

TEST_F(Faults, NamesThatAreDirectories) {
  CliRun input = RunCli(dir, {"-file:.", "-bin2c"});
  EXPECT_EQ(input.status, 1);
  EXPECT_EQ(input.err, "Error while Load-Bin-File\ntabulatrix-cli: .: Is a folder.\n");
  CliRun mhx = RunCli(dir, {"-file:/", "-mhx2pas"});
  EXPECT_EQ(mhx.err, "Error while Load-MHX-File\ntabulatrix-cli: /: Is a folder.\n");
  CliRun output = RunCli(dir, {"-file:w.mhx", "-out:/tmp", "-mhx2bin"});
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(output.err, "tabulatrix-cli: /tmp: Is a folder.\n");
  CliRun missingFolder = RunCli(dir, {"-file:in.bin", "-out:no/such/folder.c", "-bin2c"});
  EXPECT_EQ(missingFolder.err, "tabulatrix-cli: no/such/folder.c: File not found.\n");
}

TEST_F(Faults, InputsThatFailToRead) {
  // A file the user may not read, run as an unprivileged user.
  std::filesystem::permissions(dir.Path(""), std::filesystem::perms::all);
  WriteFile(dir.Path("locked.bin"), "x");
  std::filesystem::permissions(dir.Path("locked.bin"), std::filesystem::perms::none);
  for (const char* command : {"-bin2c", "-mhx2c"}) {
    CliRun run = RunCli(dir, {"-file:locked.bin", command}, CliOptions{.unprivileged = true});
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_EQ(run.err, "tabulatrix-cli: locked.bin: File access denied.\n") << command;
  }
  for (const char* command : {"-bin2c", "-mhx2c"}) {
    CliRun run = RunCli(dir, {"-file:/proc/self/mem", command});
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_EQ(run.err, "tabulatrix-cli: /proc/self/mem: I/O error 5 (input/output error).\n") << command;
  }
}

// Pipes, FIFOs and devices are read once, to their end.
TEST_F(Faults, InputsThatAreNotRegularFiles) {
  const std::string mhx = ReadFile(DataFile("worked_example.mhx"));
  const std::string c10 = "const unsigned char My_Array[10] =\n{\n0xDE, 0xAD, 0xBE, 0xEF, 0xFF, 0xFF, 0xFF, 0xFF, 0x12, 0x34\n};\n";
  WriteFile(dir.Path("hello"), "HELLO");
  // Standard input that is a pipe, as `printf HELLO | tabulatrix-cli -file:/dev/stdin`.
  const std::string fifo = dir.Path("pipe");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  auto feed = [&](const std::string& text) {
    return [&fifo, text](int) {
      std::FILE* f = std::fopen(fifo.c_str(), "w");
      std::fputs(text.c_str(), f);
      std::fclose(f);
    };
  };
  struct InputCase {
    std::vector<std::string> args;
    std::string text;
    std::string out;
  };
  for (const InputCase& c : std::vector<InputCase>{
           {{"-file:pipe", "-spaces:0", "-bin2c"}, "HELLO",
            "const unsigned char My_Array[5] =\n{\n0x48, 0x45, 0x4C, 0x4C, 0x4F\n};\n"},
           {{"-file:pipe", "-spaces:0", "-mhx2c"}, mhx, c10},
       }) {
    CliRun run = RunCli(dir, c.args, {}, feed(c.text));
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
  CliRun toBin = RunCli(dir, {"-file:pipe", "-out:w.bin", "-mhx2bin"}, {}, feed(mhx));
  EXPECT_EQ(toBin.status, 0) << toBin.err;
  EXPECT_EQ(ReadFile(dir.Path("w.bin")), std::string("\xDE\xAD\xBE\xEF\xFF\xFF\xFF\xFF\x12\x34", 10));
  // /dev/stdin standing for the pipe the program was given.
  CliRun stdinPipe = RunCli(dir, {"-file:/dev/stdin", "-spaces:0", "-bin2c"}, CliOptions{.stdinText = "HELLO"});
  EXPECT_EQ(stdinPipe.out, "const unsigned char My_Array[5] =\n{\n0x48, 0x45, 0x4C, 0x4C, 0x4F\n};\n");
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer cannot start within an address space limit
  // An input without end stops at the memory guard, named with the cause,
  // also as one of several.
  WriteFile(dir.Path("one.bin"), "1");
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-file:/dev/zero", "-bin2c"},
           {"-file:/dev/zero", "-mhx2c"},
           {"-file:one.bin", "-input:bin", "-merge:bin@0x100,/dev/zero", "-mhx2c"}}) {
    CliRun endless = RunCli(dir, args, CliOptions{.addressSpace = 1ULL << 30});
    EXPECT_EQ(endless.status, 1) << args.back();
    EXPECT_EQ(endless.err,
              "tabulatrix-cli: /dev/zero: Out of memory: the input is larger than half of the memory still free (or of "
              "the address space a limit leaves).\n")
        << args.back();
  }
#endif
}

// An output that is the caller's own descriptor is added to, never
// replaced: what the shell wrote before stays.
TEST_F(Faults, StandardOutputAsTheOutputFile) {
  const std::string log = dir.Path("log");
  for (const char* mode : {"-bin2c", "-overwrite"}) {
    WriteFile(log, "before\n");
    CliRun run = RunCli(dir, {"-file:in.bin", "-out:/dev/stdout", "-values:0", "-spaces:0", "-bin2c", mode},
                        CliOptions{.stdoutPath = log});
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string got = ReadFile(log);
    EXPECT_TRUE(got.starts_with("before\nconst unsigned char My_Array[20000] =\r\n")) << got.substr(0, 60);
    EXPECT_TRUE(got.ends_with("0x5A\r\n};\r\n\r\n")) << mode;
  }
}

TEST_F(Faults, GibibyteInputConvertsOrFailsClearly) {
  std::string huge = dir.Path("huge.bin");
  {
    std::FILE* f = std::fopen(huge.c_str(), "w");
    ASSERT_EQ(::ftruncate(::fileno(f), 1LL << 30), 0);
    std::fclose(f);
  }
  WriteFile(dir.Path("keep.c"), "keep");
#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer cannot start within an address space limit
  // The 6.5 GB of text are made as they are written: held to the input's
  // size and a little more, the conversion goes through.
  CliRun bin = RunCli(dir, {"-file:huge.bin", "-out:/dev/null", "-bin2c"},
                      CliOptions{.addressSpace = (1ULL << 30) + (256ULL << 20)});
  EXPECT_EQ(bin.status, 0) << bin.err;
#endif
  // One line of a GiB of NUL bytes holds no record.
  CliRun mhx = RunCli(dir, {"-file:huge.bin", "-out:keep.c", "-mhx2bin"});
  EXPECT_EQ(mhx.status, 1);
  EXPECT_EQ(mhx.err, "Error while Load-MHX-File\ntabulatrix-cli: huge.bin: no data.\n");
  EXPECT_EQ(ReadFile(dir.Path("keep.c")), "keep");
}

#ifndef __SANITIZE_ADDRESS__  // AddressSanitizer cannot start within an address space limit
// A binary input larger than the memory the process may have: the loader's
// line, and the cause beside it.
TEST_F(Faults, BinaryInputBeyondMemoryNamesTheCause) {
  {
    std::ofstream big(dir.Path("big.bin"), std::ios::binary);
    big.seekp((3LL << 30) - 1);
    big.put('x');
  }
  CliRun run = RunCli(dir, {"-file:big.bin", "-bin2c"}, CliOptions{.addressSpace = 1ULL << 30});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Error while Load-Bin-File\ntabulatrix-cli: big.bin: Out of memory.\n");
  EXPECT_EQ(run.out, "");
}

TEST_F(Faults, SparseImageBeyondTheMemoryGuardIsRefusedBeforeItIsMade) {
  // Data at 0 and at 0xFFFFFF00: a span of 4 GiB, where 1 GiB is all the
  // process may have.
  WriteFile(dir.Path("sparse.s37"), "S3060000000011E8\r\nS306FFFFFF0022DA\r\n");
  WriteFile(dir.Path("keep.bin"), "keep");
  const CliOptions limited{.addressSpace = 1ULL << 30};
  CliRun run = RunCli(dir, {"-file:sparse.s37", "-input:srec", "-out:keep.bin", "-overwrite", "-mhx2bin"}, limited);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "Error while Load-MHX-File\ntabulatrix-cli: sparse.s37: The data from 0x00000000 to 0xFFFFFF00 spans "
            "4294967041 bytes, more than "
            "the memory allows; -range:FIRST,LAST takes a part.\n");
  EXPECT_EQ(ReadFile(dir.Path("keep.bin")), "keep");
  // The way out it names.
  CliRun part = RunCli(dir, {"-file:sparse.s37", "-input:srec", "-range:0xFFFFFF00,0xFFFFFFFF", "-out:keep.bin",
                             "-overwrite", "-mhx2bin"},
                       limited);
  EXPECT_EQ(part.status, 0) << part.err;
  EXPECT_EQ(ReadFile(dir.Path("keep.bin")), "\x22" + std::string(255, '\xFF'));
  // Merged or moved, an input too large to hold whole is read within the
  // window too; a checksum that would grow the image past the memory is
  // refused in one line.
  WriteFile(dir.Path("two.bin"), "\x33\x44");
  CliRun merged = RunCli(dir, {"-file:sparse.s37", "-input:srec@-0x100", "-merge:bin@0xFFFFFE02,two.bin",
                               "-range:0xFFFFFE00,0xFFFFFE03", "-out:keep.bin", "-overwrite", "-mhx2bin"},
                         limited);
  EXPECT_EQ(merged.status, 0) << merged.err;
  EXPECT_EQ(ReadFile(dir.Path("keep.bin")), "\x22\xFF\x33\x44");
  // What it left out is said against the window as given, not as it lies
  // in the moved input's own addresses.
  EXPECT_EQ(merged.err, "tabulatrix-cli: sparse.s37: 1 byte of its data outside -range:0xFFFFFE00,0xFFFFFE03 left out.\n");
  CliRun grown = RunCli(dir, {"-file:two.bin", "-input:bin", "-crc:crc32@0xFFFFFFF0", "-out:keep.bin", "-overwrite",
                              "-mhx2bin"},
                        limited);
  EXPECT_EQ(grown.status, 1);
  EXPECT_EQ(grown.err, "tabulatrix-cli: -crc:crc32: the image up to 0xFFFFFFF3 would span 4294967284 bytes, more than "
                       "the memory allows.\n");
  EXPECT_EQ(ReadFile(dir.Path("keep.bin")), "\x22\xFF\x33\x44");
}

// The commands that read the data runs alone keep a 4 GiB span as its runs,
// within a quarter of the memory the binary of it would take.
TEST_F(Faults, SparseImageIsKeptAsItsRuns) {
  WriteFile(dir.Path("far.hex"), ":0100000011EE\n:02000004FFFFFC\n:01FFFF0022DF\n:00000001FF\n");
  const CliOptions limited{.addressSpace = 1ULL << 30};
  CliRun info = RunCli(dir, {"-file:far.hex", "-input:ihex", "-info"}, limited);
  EXPECT_EQ(info.status, 0) << info.err;
  EXPECT_EQ(info.out, "input\tfar.hex\tihex\t2 records\t2 bytes\t0x00000000\t0xFFFFFFFF\n"
                      "data\t0x00000000\t0x00000000\t1\ngap\t0x00000001\t0xFFFFFFFE\t4294967294\t0xFF\n"
                      "data\t0xFFFFFFFF\t0xFFFFFFFF\t1\nimage\t0x00000000\t0xFFFFFFFF\t4294967296\ncrc32\t0x40D06116\n");
  CliRun hex = RunCli(dir, {"-file:far.hex", "-input:ihex", "-crc:crc32@0x80000000", "-write:ihex", "-out:out.hex",
                            "-overwrite", "-mhx2bin"},
                      limited);
  EXPECT_EQ(hex.status, 0) << hex.err;
  EXPECT_EQ(ReadFile(dir.Path("out.hex")), ":0100000011EE\r\n:0200000480007A\r\n:0400000076E20A504A\r\n"
                                           ":02000004FFFFFC\r\n:01FFFF0022DF\r\n:00000001FF\r\n");
  CliRun uf2 = RunCli(dir, {"-file:far.hex", "-input:ihex", "-family:nrf52", "-write:uf2", "-out:out.uf2", "-overwrite",
                            "-mhx2bin"},
                      limited);
  EXPECT_EQ(uf2.status, 0) << uf2.err;
  EXPECT_EQ(ReadFile(dir.Path("out.uf2")).size(), 1024u);
  // A checksum far past the data makes the image sparse too.
  WriteFile(dir.Path("near.hex"), ":0110000011DE\n:00000001FF\n");
  CliRun reach = RunCli(dir, {"-file:near.hex", "-input:ihex", "-crc:crc32@0xFFFFFFF8", "-write:ihex", "-out:out.hex",
                              "-overwrite", "-mhx2bin"},
                        limited);
  EXPECT_EQ(reach.status, 0) << reach.err;
  // The binary needs the image whole.
  CliRun bin = RunCli(dir, {"-file:far.hex", "-input:ihex", "-out:out.bin", "-overwrite", "-mhx2bin"}, limited);
  EXPECT_EQ(bin.status, 1);
  EXPECT_NE(bin.err.find("far.hex: The data from 0x00000000 to 0xFFFFFFFF spans 4294967296 bytes"), std::string::npos)
      << bin.err;
}
#endif

TEST_F(Faults, AbsurdNumberTexts) {
  struct NumberCase {
    const char* spaces;
    const char* values;
    int status;
    std::string err;
  };
  for (const NumberCase& c : std::vector<NumberCase>{
           {"-2147483648", "-2147483648", 0, ""},
           {"0", "2147483647", 0, ""},
           {"$FFFFFFFF", "$80000000", 0, ""},
           {"2147483647", "1", 1, "tabulatrix-cli: in.bin: Out of memory: its text would take "},
           {"99999999999", "16", 1, "tabulatrix-cli: '99999999999' is not a valid integer value.\n"},
           {"10", "\xff\xfe", 1, "tabulatrix-cli: '\xff\xfe' is not a valid integer value.\n"},
       }) {
    CliRun run = RunCli(dir, {"-file:in.bin", std::string("-spaces:") + c.spaces, std::string("-values:") + c.values,
                              "-bin2c"});
    EXPECT_EQ(run.status, c.status) << c.spaces << " " << c.values;
    // The size a text would take is the listing's to say.
    if (c.err.ends_with("take "))
      EXPECT_TRUE(run.err.starts_with(c.err) && run.err.ends_with(" bytes with this indent and count of values a line, more than half of the memory still free.\n")) << run.err;
    else
      EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace

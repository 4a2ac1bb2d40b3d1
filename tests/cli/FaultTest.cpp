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
  CliRun run = RunCli(dir, GetParam().args, "", CliLimits{.fileSize = 4096});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tabulatrix-cli: Disk full.\n");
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
    [](const testing::TestParamInfo<PartialWrite>& info) { return std::string(info.param.what); });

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
    CliRun run = RunCli(dir, args, "", CliLimits{.fileSize = 10000});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tabulatrix-cli: Disk full.\n");
    EXPECT_EQ(ReadFile(dir.Path("out.bin")), "before");
  }
}

TEST_F(Faults, NamesThatAreDirectories) {
  CliRun input = RunCli(dir, {"-file:.", "-bin2c"});
  EXPECT_EQ(input.status, 1);
  EXPECT_EQ(input.err, "Error while Load-Bin-File\n");
  CliRun mhx = RunCli(dir, {"-file:/", "-mhx2pas"});
  EXPECT_EQ(mhx.err, "Error while Load-MHX-File\n");
  CliRun output = RunCli(dir, {"-file:w.mhx", "-out:/tmp", "-mhx2bin"});
  EXPECT_EQ(output.status, 1);
  EXPECT_EQ(output.err, "tabulatrix-cli: File access denied.\n");
  CliRun missingFolder = RunCli(dir, {"-file:in.bin", "-out:no/such/folder.c", "-bin2c"});
  EXPECT_EQ(missingFolder.err, "tabulatrix-cli: File not found.\n");
}

TEST_F(Faults, InputsThatFailToRead) {
  for (const char* command : {"-bin2c", "-mhx2c"}) {
    CliRun run = RunCli(dir, {"-file:/proc/self/mem", command});
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_EQ(run.err, "tabulatrix-cli: I/O error 5.\n") << command;
  }
}

// True once the process blocks opening a pipe that has no writer; false
// after ten seconds.
bool WaitsForPipeWriter(int pid) {
  for (int i = 0; i < 10000; ++i) {
    std::ifstream wchan("/proc/" + std::to_string(pid) + "/wchan");
    std::string where;
    wchan >> where;
    if (where == "wait_for_partner") return true;
    ::usleep(1000);
  }
  return false;
}

// The loader reads an S-record file twice; a pipe lets the second reading
// see other records than the first.
TEST_F(Faults, SRecordFileThatChangesBetweenTheTwoReadings) {
  struct Change {
    std::string first;
    std::string second;
    std::string out;
  };
  for (const Change& c : std::vector<Change>{
           // Records outside the image measured first are not stored.
           {"S1040002AA00\nS1040003BB00\n", "S1040000CC00\nS1040003DD00\nS1040009EE00\n",
            "const unsigned char My_Array[2] =\n{\n0xFF, 0xDD\n};\n"},
           // A file that lost its records keeps the gap filling.
           {"S1050000AABB00\n", "", "const unsigned char My_Array[2] =\n{\n0xFF, 0xFF\n};\n"},
       }) {
    std::string fifo = dir.Path("changing.mhx");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Each opening of the pipe by the program gets the next text; the second
    // is given only once the program waits in its second opening.
    auto feed = [&](int pid) {
      for (const std::string* text : {&c.first, &c.second}) {
        // Without the sign the opening goes ahead anyway: a wrong result
        // fails the test, where giving up would leave the program waiting.
        if (text == &c.second) WaitsForPipeWriter(pid);
        std::FILE* f = std::fopen(fifo.c_str(), "w");
        std::fputs(text->c_str(), f);
        std::fclose(f);
      }
    };
    CliRun run = RunCli(dir, {"-file:changing.mhx", "-spaces:0", "-mhx2c"}, "", {}, feed);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
    std::filesystem::remove(fifo);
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
  // Held to 3 GiB of address space, the 6 GiB of text cannot be had.
  CliRun bin = RunCli(dir, {"-file:huge.bin", "-out:keep.c", "-bin2c"}, "", CliLimits{.addressSpace = 3ULL << 30});
  EXPECT_EQ(bin.status, 1);
  EXPECT_EQ(bin.err, "tabulatrix-cli: Out of memory.\n");
  EXPECT_EQ(ReadFile(dir.Path("keep.c")), "keep");
#endif
  // One line of a GiB of NUL bytes holds no record.
  CliRun mhx = RunCli(dir, {"-file:huge.bin", "-out:keep.c", "-mhx2bin"});
  EXPECT_EQ(mhx.status, 1);
  EXPECT_EQ(mhx.err, "Error while Load-MHX-File\n");
  EXPECT_EQ(ReadFile(dir.Path("keep.c")), "keep");
}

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
           {"2147483647", "1", 1, "tabulatrix-cli: Out of memory.\n"},
           {"99999999999", "16", 1, "tabulatrix-cli: '99999999999' is not a valid integer value.\n"},
           {"10", "\xff\xfe", 1, "tabulatrix-cli: '\xff\xfe' is not a valid integer value.\n"},
       }) {
    CliRun run = RunCli(dir, {"-file:in.bin", std::string("-spaces:") + c.spaces, std::string("-values:") + c.values,
                              "-bin2c"});
    EXPECT_EQ(run.status, c.status) << c.spaces << " " << c.values;
    EXPECT_EQ(run.err, c.err);
  }
}

}  // namespace

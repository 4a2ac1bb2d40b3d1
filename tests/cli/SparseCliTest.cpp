#include <gtest/gtest.h>

#include "TestSupport.h"

namespace {

// Images whose gaps are too large to hold are kept as their runs: what the
// record writers, UF2, the memory map and the checksums make of them is
// what they make of the same image held whole (-pad:1 widens nothing but
// makes the image whole).
struct SparseCli : testing::Test {
  SparseCli() {
    // Runs 48 MiB apart, one at the top; records out of order and
    // overlapping, so that the runs are made anew.
    WriteFile(dir.Path("far.hex"), ":020000040300F7\n:040000001122334452\n:020000040000FA\n:03000000AABBCCCC\n:020000009988DD\n:020000040300F7\n:04030000556677883F\n:00000001FF\n");
    WriteFile(dir.Path("top.hex"), ":02000004FFFFFC\n:02FFFE00778802\n:00000001FF\n");
  }
  CliRun Run(std::vector<std::string> args) { return RunCli(dir, args); }
  TempDir dir;
};

TEST_F(SparseCli, WritesWhatTheWholeImageWrites) {
  const std::vector<std::vector<std::string>> jobs{
      {"-file:far.hex", "-input:ihex", "-write:ihex"},
      {"-file:far.hex", "-input:ihex", "-write:srec", "-crc:crc32c@0x03000008"},
      {"-file:far.hex", "-input:ihex", "-write:titxt", "-values:3"},
      {"-file:far.hex", "-input:ihex", "-write:uf2", "-family:nrf52", "-crc:stm32@0x0300000C,0x03000000"},
      // Two inputs, one moved.
      {"-file:far.hex", "-input:ihex", "-merge:ihex@-0xF0000000,top.hex", "-write:ihex", "-crc:sum16@0x0F000000"},
  };
  for (const std::vector<std::string>& job : jobs) {
    std::vector<std::string> sparse = job, whole = job;
    sparse.insert(sparse.end(), {"-mhx2bin", "-out:sparse.out", "-overwrite"});
    whole.insert(whole.end(), {"-mhx2bin", "-out:whole.out", "-overwrite", "-pad:1"});
    const CliRun a = Run(sparse);
    ASSERT_EQ(a.status, 0) << a.err;
    const CliRun b = Run(whole);
    ASSERT_EQ(b.status, 0) << b.err;
    // (The S0 header names its file.)
    std::string got = ReadFile(dir.Path("sparse.out")), want = ReadFile(dir.Path("whole.out"));
    if (job[2] == "-write:srec") got.replace(0, got.find('\n'), want.substr(0, want.find('\n')));
    EXPECT_EQ(got, want) << job[2];
  }
  // The memory map and each checksum over the gaps.
  for (const char* sum : {"crc32", "crc32-mpeg2", "stm32", "crc16-modbus", "sum32", "neg8"}) {
    const std::vector<std::string> args{"-file:far.hex", "-input:ihex", "-info", std::string("-crc:") + sum + ",0"};
    std::vector<std::string> whole = args;
    whole.push_back("-pad:1");
    const CliRun a = Run(args), b = Run(whole);
    ASSERT_EQ(b.status, 0) << b.err;
    // The same lines but the whole image's "pad 1".
    std::string want = b.out;
    const std::size_t pad = want.find("pad\t1");
    ASSERT_NE(pad, std::string::npos);
    want.erase(pad, want.find('\n', pad) + 1 - pad);
    EXPECT_EQ(a.out, want) << sum;
  }
}

// A CRC-32 over gaps of GiBs is made of the CRCs of blocks of fill bytes,
// joined in lengths that every system's zlib takes (Windows' holds 2^31 - 1).
TEST_F(SparseCli, Crc32OverGibibytesOfGap) {
  WriteFile(dir.Path("gap.hex"), ":1000000031313131313131313131313131313131F0\n:02000004C0003A\n"
                                 ":1000000032323232323232323232323232323232E0\n:00000001FF\n");
  const CliRun run = Run({"-file:gap.hex", "-input:ihex", "-info"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(ConsoleText("image\t0x00000000\t0xC000000F\t3221225488\ncrc32\t0xD5E8988F\n")),
            std::string::npos)
      << run.out;
}

}  // namespace

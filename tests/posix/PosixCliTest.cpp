// The program on POSIX devices and files the other systems do not have.

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "TestSupport.h"

namespace {

TEST(PosixCli, DeviceErrorsAreOneLineAndTouchNoFile) {
  TempDir dir;
  WriteFile(dir.Path("a.bin"), "abc");
  WriteFile(dir.Path("keep.c"), "keep");
  std::filesystem::create_symlink("loop", dir.Path("loop"));
  struct ErrCase {
    std::vector<std::string> args;
    std::string err;
  };
  for (const ErrCase& c : std::vector<ErrCase>{
           {{"-file:a.bin", "-out:/dev/full", "-overwrite", "-bin2c"}, "tabulatrix-cli: /dev/full: Disk full.\n"},
           {{"-file:/proc/self/mem", "-out:keep.c", "-bin2c"}, "tabulatrix-cli: /proc/self/mem: I/O error 5 (input/output error).\n"},
           // Codes without a text of their own: the number, and words.
           {{"-file:a.bin", "-out:" + std::string(256, 'n'), "-bin2c"},
            "tabulatrix-cli: " + std::string(256, 'n') + ": I/O error " + std::to_string(ENAMETOOLONG) +
                " (file name too long).\n"},
           {{"-file:a.bin", "-out:loop", "-bin2c"},
            "tabulatrix-cli: loop: I/O error " + std::to_string(ELOOP) + " (too many symbolic links).\n"},
       }) {
    CliRun run = RunCli(dir, c.args);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(ReadFile(dir.Path("keep.c")), "keep");
}

// A file that reports a size of 0 (/proc) or a page (sysfs) is read to its
// end all the same.
TEST(PosixCli, InputsAreReadToTheirEndWhateverSizeTheyReport) {
  TempDir dir;
  std::string version = ReadFile("/proc/version");
  ASSERT_FALSE(version.empty());
  CliRun run = RunCli(dir, {"-file:/proc/version", "-spaces:0", "-values:0", "-bin2c"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("My_Array[" + std::to_string(version.size()) + "]"), std::string::npos) << run.out;
  // The records' loader too.
  CliRun mhx = RunCli(dir, {"-file:/proc/self/mounts", "-mhx2c"});
  EXPECT_EQ(mhx.err, "Error while Load-MHX-File\ntabulatrix-cli: /proc/self/mounts: no data.\n");
}

TEST(PosixCli, FullStandardOutputIsReported) {
  TempDir dir;
  WriteFile(dir.Path("a.bin"), "abc");
  CliRun run = RunCli(dir, {"-file:a.bin", "-bin2c"}, CliOptions{.stdoutPath = "/dev/full"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tabulatrix-cli: Disk full.\n");
}

}  // namespace

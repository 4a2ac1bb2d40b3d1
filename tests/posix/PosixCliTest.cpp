// The program on POSIX devices and files the other systems do not have.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A link to nothing gets the file it names, as a shell's > makes it, each
// link read relative to its own folder; the links stay links.
TEST(PosixCli, ALinkToNothingMakesItsTarget) {
  TempDir dir;
  WriteFile(dir.Path("a.bin"), std::string("\0\1", 2));
  std::filesystem::create_directory(dir.Path("sub"));
  std::filesystem::create_directory(dir.Path("data"));
  std::filesystem::create_symlink("new.c", dir.Path("d.c"));
  std::filesystem::create_symlink("../data/x.c", dir.Path("sub/two.c"));
  std::filesystem::create_symlink("sub/two.c", dir.Path("one.c"));
  for (const char* out : {"d.c", "one.c"}) {
    CliRun run = RunCli(dir, {"-file:a.bin", std::string("-out:") + out, "-bin2c"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(std::filesystem::is_symlink(dir.Path(out))) << out;
  }
  EXPECT_NE(ReadFile(dir.Path("new.c")).find("My_Array[2]"), std::string::npos);
  EXPECT_NE(ReadFile(dir.Path("data/x.c")).find("My_Array[2]"), std::string::npos);
  // A record file is never appended: the new target is made whole.
  std::filesystem::create_symlink("img.hex", dir.Path("l.hex"));
  CliRun hex = RunCli(dir, {"-file:a.bin", "-input:bin", "-write:ihex", "-out:l.hex", "-mhx2bin"});
  EXPECT_EQ(hex.status, 0) << hex.err;
  EXPECT_EQ(ReadFile(dir.Path("img.hex")), ":020000000001FD\r\n:00000001FF\r\n");
  // A folder is said as an input folder is; a closed standard output is named.
  CliRun folder = RunCli(dir, {"-file:a.bin", "-out:sub", "-bin2c"});
  EXPECT_EQ(folder.err, "tabulatrix-cli: sub: Is a folder.\n");
  CliRun closed = RunCli(dir, {"-file:a.bin", "-bin2c"}, CliOptions{.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" >&-"}});
  EXPECT_EQ(closed.status, 1);
  EXPECT_EQ(closed.err, "tabulatrix-cli: standard output: I/O error " + std::to_string(EBADF) + " (not open).\n");
}

// A stop request while the input is read, before any output is open: the
// interrupt's status, the old file untouched. The program is known to be in
// its load: it has opened the FIFO the test writes nothing to.
TEST(PosixCli, AnEarlyInterruptEndsWithItsStatus) {
  TempDir dir;
  WriteFile(dir.Path("out.c"), "old");
  ASSERT_EQ(::mkfifo(dir.Path("in.fifo").c_str(), 0600), 0);
  for (const char* command : {"-bin2c", "-mhx2c"}) {
    CliProcess run = StartCli(dir, {"-file:in.fifo", "-out:out.c", "-overwrite", command});
    // Opening for writing waits until the program opens it for reading.
    const int fd = ::open(dir.Path("in.fifo").c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ::kill(run.pid, SIGINT);
    CliRun done = FinishCli(run);
    ::close(fd);
    EXPECT_EQ(done.status, 128 + SIGINT) << command << " " << done.err;
    EXPECT_EQ(ReadFile(dir.Path("out.c")), "old") << command;
  }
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
  EXPECT_EQ(run.err, "tabulatrix-cli: standard output: Disk full.\n");
}

}  // namespace

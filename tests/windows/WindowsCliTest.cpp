// The program on Windows: its command line, names and the lock that makes
// runs take turns.

#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

const std::string kBlock = "const unsigned char My_Array[3] =\r\n{\r\n0x61, 0x62, 0x63\r\n};\r\n\r\n";

// The lock every store takes on a file, one byte far beyond its end, held
// here as another run would hold it.
class StoreLockHeld {
 public:
  explicit StoreLockHeld(const std::string& name)
      : file_(::CreateFileW(FsPath(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
    where_.OffsetHigh = 0x7FFFFFFF;
    if (file_ == INVALID_HANDLE_VALUE || !::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where_))
      throw std::runtime_error("cannot lock " + name);
  }
  ~StoreLockHeld() { Release(); }
  void Release() {
    if (file_ == INVALID_HANDLE_VALUE) return;
    ::UnlockFileEx(file_, 0, 1, 0, &where_);
    ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE file_;
  OVERLAPPED where_{};
};

struct WindowsCli : testing::Test {
  WindowsCli() { WriteFile(dir.Path("a.bin"), "abc"); }
  TempDir dir;
};

TEST_F(WindowsCli, CommandLineCarriesLettersBeyondAsciiBlanksAndDriveLetters) {
  ASSERT_TRUE(fs::create_directory(FsPath(dir.Path("My Data"))));
  WriteFile(dir.Path("My Data\\\xCE\xB1\xCE\xB2.bin"), "abc");
  std::string input = Utf8Name(fs::absolute(FsPath(dir.Path("My Data\\\xCE\xB1\xCE\xB2.bin"))));
  std::string output = Utf8Name(fs::absolute(FsPath(dir.Path("My Data\\\xD1\x8F \xE2\x82\xAC.c"))));
  ASSERT_EQ(input[1], ':');
  CliRun run = RunCli(dir, {"-file:" + input, "-out:" + output, "-spaces:0", "-values:8", "-bin2c"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(ReadFile(output), kBlock);
}

TEST_F(WindowsCli, OutputOpenInAnotherProgramIsReportedAndKept) {
  WriteFile(dir.Path("out.c"), "old");
  HANDLE held = ::CreateFileW(FsPath(dir.Path("out.c")).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  CliRun run = RunCli(dir, {"-file:a.bin", "-out:out.c", "-overwrite", "-bin2c"});
  ::CloseHandle(held);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tabulatrix-cli: out.c: I/O error 32 (the file is in use).\r\n");
  EXPECT_EQ(ReadFile(dir.Path("out.c")), "old");
}

// A lone surrogate has no UTF-8 form: the name is refused, never written as
// another one.
TEST_F(WindowsCli, ANameWithALoneSurrogateIsRefused) {
  // U+FFFD itself is a character like any other.
  CliRun replacement = RunCli(dir, {"-file:a.bin", "-out:ok\xEF\xBF\xBD.c", "-bin2c"});
  EXPECT_EQ(replacement.status, 0) << replacement.err;
  EXPECT_NE(ReadFile(dir.Path("ok\xEF\xBF\xBD.c")).find("My_Array[3]"), std::string::npos);
  fs::remove(FsPath(dir.Path("ok\xEF\xBF\xBD.c")));
  // The argument that holds the lone one is named, not another.
  CliRun run = RunCli(dir, {"-file:a.bin", "-array:A\xEF\xBF\xBD", "-bin2c"},
                      CliOptions{.wideArgument = L"-out:lone\xD800x.c"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "tabulatrix-cli: -out:lone\xEF\xBF\xBDx.c: The argument holds a lone surrogate (half of a UTF-16 pair), "
            "which no name can carry exactly.\r\n");
  EXPECT_EQ(run.out, "");
  std::vector<std::string> names;
  // Nothing beside the input (and the run's own output files).
  for (const auto& entry : fs::directory_iterator(FsPath(dir.Path("")))) {
    const std::string name = Utf8Name(entry.path().filename());
    if (name[0] != '.') names.push_back(name);
  }
  EXPECT_EQ(names, std::vector<std::string>{"a.bin"});
}

// The code of the call that failed: the open of a device name in a
// missing folder, not the look at its attributes.
TEST_F(WindowsCli, AFailedOpenGivesItsOwnCode) {
  CliRun run = RunCli(dir, {"-file:a.bin", "-out:sub\\nul", "-bin2c"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tabulatrix-cli: sub\\nul: File not found.\r\n");
}

TEST_F(WindowsCli, RunsOnOneFileTakeTurns) {
  WriteFile(dir.Path("out.c"), "");
  StoreLockHeld other(dir.Path("out.c"));
  CliProcess run = StartCli(dir, {"-file:a.bin", "-out:out.c", "-spaces:0", "-values:8", "-bin2c"});
  // While the other store holds the lock, this one waits and writes nothing.
  EXPECT_EQ(::WaitForSingleObject(static_cast<HANDLE>(run.handle), 1500), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(ReadFile(dir.Path("out.c")), "");
  other.Release();
  CliRun done = FinishCli(run);
  EXPECT_EQ(done.status, 0) << done.err;
  EXPECT_EQ(ReadFile(dir.Path("out.c")), kBlock);
}

TEST_F(WindowsCli, RunsWaitingForOneFileBothAppendWholeBlocks) {
  WriteFile(dir.Path("big.bin"), std::string(3 << 20, '\x11'));
  WriteFile(dir.Path("both.c"), "");
  // Both runs wait for the lock held here, then race for it.
  StoreLockHeld other(dir.Path("both.c"));
  CliProcess a = StartCli(dir, {"-file:big.bin", "-out:both.c", "-array:A", "-spaces:0", "-bin2c"});
  CliProcess b = StartCli(dir, {"-file:big.bin", "-out:both.c", "-array:B", "-spaces:0", "-bin2pas"});
  ::WaitForSingleObject(static_cast<HANDLE>(a.handle), 1500);
  other.Release();
  EXPECT_EQ(FinishCli(a).status, 0);
  EXPECT_EQ(FinishCli(b).status, 0);
  std::string text = ReadFile(dir.Path("both.c"));
  // Each block whole, the C one and the Pascal one in either order.
  std::size_t c = text.find("const unsigned char A["), pas = text.find("B : Array[");
  ASSERT_NE(c, std::string::npos);
  ASSERT_NE(pas, std::string::npos);
  std::size_t cEnd = text.find("};\r\n\r\n", c), pasEnd = text.find(");\r\n\r\n", pas);
  ASSERT_NE(cEnd, std::string::npos);
  ASSERT_NE(pasEnd, std::string::npos);
  EXPECT_TRUE(c < pas ? cEnd + 6 == pas && pasEnd + 6 == text.size() : pasEnd + 6 == c && cEnd + 6 == text.size());
}

TEST_F(WindowsCli, DeviceNamesAreWrittenAsTheyCome) {
  // CON is the console, which takes writing only; a run under CTest has
  // none, so each run gets one (its output stays redirected).
  // A record file, which is never appended to a file, goes to a device as
  // it comes too.
  for (const char* device : {"-out:NUL", "-out:CON"})
    for (int form = 0; form < 3; ++form) {
      std::vector<std::string> args{"-file:a.bin", device, "-bin2c"};
      if (form == 1) args.push_back("-overwrite");
      if (form == 2) args = {"-file:a.bin", device, "-input:bin", "-write:ihex", "-mhx2bin"};
      CliRun run = RunCli(dir, args, CliOptions{.newConsole = true});
      // Wine's console without a terminal opens, but aborts every write.
      if (run.err == "tabulatrix-cli: CON: I/O error 995.\r\n") continue;
      EXPECT_EQ(run.status, 0) << device << ": " << run.err;
      EXPECT_EQ(run.err, "") << device;
    }
}

TEST_F(WindowsCli, CtrlBreakPartWayRollsTheStoreBack) {
  WriteFile(dir.Path("big.bin"), std::string(64 << 20, '\x5a'));
  WriteFile(dir.Path("out.c"), "old");
  CliProcess run = StartCli(dir, {"-file:big.bin", "-out:out.c", "-bin2c"}, CliOptions{.newProcessGroup = true});
  // Once the block has begun to arrive, the program is stopped.
  while (fs::file_size(FsPath(dir.Path("out.c"))) <= 3 &&
         ::WaitForSingleObject(static_cast<HANDLE>(run.handle), 0) == WAIT_TIMEOUT)
    ::Sleep(1);
  if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, static_cast<DWORD>(run.pid))) {
    // Wine without a terminal has a console that carries no events.
    DWORD error = ::GetLastError();
    ::TerminateProcess(static_cast<HANDLE>(run.handle), 1);
    FinishCli(run);
    GTEST_SKIP() << "this console cannot send Ctrl+Break (error " << error << ")";
  }
  CliRun done = FinishCli(run);
  EXPECT_EQ(static_cast<DWORD>(done.status), static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(ReadFile(dir.Path("out.c")), "old");
}

}  // namespace

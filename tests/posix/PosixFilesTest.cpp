// What the core does with POSIX files the other systems do not have: devices,
// symbolic links, errno codes, a file size limit.

#include <gtest/gtest.h>

#include <cerrno>

#include "CoreHarness.h"
#include "loaders/Loaders.h"
#include "base/Errors.h"
#include "CommandFixture.h"
#include "PosixProcess.h"
#include "TestSupport.h"

namespace {

// The shared six-byte state, on POSIX files.
struct PosixFiles : CommandFixture {};

TEST_F(PosixFiles, OverwriteOfASymlinkReplacesItsTarget) {
  WriteFile(dir.Path("real.txt"), "old");
  std::filesystem::create_symlink(dir.Path("real.txt"), Out());
  state.Settings.OutputFile = Out();
  state.OverwriteFlag = true;
  do_Bin2c(state);
  EXPECT_TRUE(std::filesystem::is_symlink(Out()));
  EXPECT_EQ(ReadFile(dir.Path("real.txt")), CrLf(kSixC) + "\r\n");
}

TEST_F(PosixFiles, FullDeviceIsDiskFull) {
  state.Settings.OutputFile = "/dev/full";
  for (bool overwrite : {false, true}) {
    state.OverwriteFlag = overwrite;
    EXPECT_THROW_MSG(do_Bin2c(state), InOutError, "Disk full");
  }
}

// A write that fails part way (the file size limit stops it after a few
// bytes) must leave the output file exactly as it was.
struct LimitCase {
  const char* what;
  bool exists;
  bool overwrite;
};

class FailingWrite : public testing::TestWithParam<LimitCase> {};

struct ChildJob {
  std::string input;
  std::string output;
  bool overwrite;
};

int StoreInChild(void* arg) {
  auto* job = static_cast<ChildJob*>(arg);
  State state;
  state.Settings.InputFile = job->input;
  state.Settings.OutputFile = job->output;
  state.OverwriteFlag = job->overwrite;
  try {
    do_Bin2c(state);
  } catch (const InOutError& e) {
    return std::string(e.what()) == "I/O error 27" ? 42 : 1;
  }
  return 0;
}

TEST_P(FailingWrite, LeavesTheFileAsItWas) {
  TempDir dir;
  WriteFile(dir.Path("in.bin"), std::string(4096, 'x'));
  const std::string before = "0123456789";
  if (GetParam().exists) WriteFile(dir.Path("out.c"), before);
  ChildJob job{dir.Path("in.bin"), dir.Path("out.c"), GetParam().overwrite};
  EXPECT_EQ(InChildWithFileLimit(before.size() + 100, StoreInChild, &job), 42);
  if (GetParam().exists)
    EXPECT_EQ(ReadFile(dir.Path("out.c")), before);
  else
    EXPECT_FALSE(std::filesystem::exists(dir.Path("out.c")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(std::filesystem::path(dir.Path("in.bin")).parent_path()),
                          std::filesystem::directory_iterator()),
            GetParam().exists ? 2 : 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, FailingWrite,
                         testing::Values(LimitCase{"append", true, false}, LimitCase{"overwrite", true, true},
                                         LimitCase{"new_file", false, false}),
                         [](const testing::TestParamInfo<LimitCase>& row) { return std::string(row.param.what); });

TEST(PosixErrors, SystemCodesMapToTheUserTexts) {
  EXPECT_EQ(IoErrorText(ENOENT), "File not found");
  EXPECT_EQ(IoErrorText(EACCES), "File access denied");
  EXPECT_EQ(IoErrorText(EISDIR), "File access denied");
  EXPECT_EQ(IoErrorText(ENOSPC), "Disk full");
  EXPECT_EQ(IoErrorText(EMFILE), "Too many open files");
  EXPECT_EQ(IoErrorText(EIO), "I/O error 5");
}

// The window keeps the bare code; a console adds fixed words, whatever the
// locale, and a size limit is no full disk.
TEST(PosixErrors, ConsoleWordsForTheCodesUsersMeet) {
  auto code = [](int error, const char* words) { return "I/O error " + std::to_string(error) + " (" + words + ")."; };
  struct Case {
    int code;
    std::string text;
  };
  for (const Case& c : {Case{ENAMETOOLONG, code(ENAMETOOLONG, "file name too long")},
                        Case{ELOOP, code(ELOOP, "too many symbolic links")},
                        Case{EFBIG, code(EFBIG, "file too large")}, Case{ENOSPC, "Disk full."},
                        Case{ENOENT, "File not found."}, Case{12345, "I/O error 12345."}}) {
    EXPECT_EQ(ConsoleErrorMessage(InOutError(c.code, "f")), c.text) << c.code;
    // The window's text stays the bare one.
    EXPECT_TRUE(c.text.starts_with(IoErrorText(c.code))) << c.code;
  }
  // A message of the program's own gets no words.
  EXPECT_EQ(ConsoleErrorMessage(InOutError("I/O error 36", "f")), "I/O error 36.");
}

TEST(PosixErrors, ReadErrorIsAnIoError) {
  // Reading this file at offset 0 fails with EIO.
  State state;
  EXPECT_THROW_MSG(LoadBinFile(state, "/proc/self/mem"), InOutError, "I/O error 5");
}

struct BinJob {
  std::string output;
  bool overwrite;
};

int WriteBinInChild(void* arg) {
  auto* job = static_cast<BinJob*>(arg);
  State state;
  state.ByteImage.Assign(std::vector<std::uint8_t>(5000, 0x42));
  try {
    WriteBinFile(state, 0, 16, job->output, job->overwrite);
  } catch (const InOutError& e) {
    return std::string(e.what()) == "I/O error 27" ? 42 : 1;
  }
  return 0;
}

TEST(PosixErrors, BinaryWriteThatFailsPartWayLeavesTheFileAsItWas) {
  for (bool overwrite : {false, true}) {
    TempDir dir;
    WriteFile(dir.Path("out.bin"), "before");
    BinJob job{dir.Path("out.bin"), overwrite};
    EXPECT_EQ(InChildWithFileLimit(1000, WriteBinInChild, &job), 42);
    EXPECT_EQ(ReadFile(dir.Path("out.bin")), "before") << "overwrite " << overwrite;
  }
}

}  // namespace

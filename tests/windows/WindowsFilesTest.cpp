// What the core does with Windows names, locks and error codes.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>

#include "CommandFixture.h"
#include "CoreHarness.h"
#include "loaders/Loaders.h"
#include "base/Errors.h"
#include "platform/StoreSystem.h"
#include "store/OutputStore.h"
#include "TestSupport.h"
#include "platform/Win32.h"

namespace {

namespace fs = std::filesystem;

// One block of the shared six-byte state, as it stands in a file.
const std::string kBlock = CrLf(kSixC) + "\r\n";

// Names in a folder, UTF-8.
std::vector<std::string> Names(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(FsPath(dir.Path("")))) names.push_back(Utf8Name(e.path().filename()));
  std::sort(names.begin(), names.end());
  return names;
}

struct WindowsFiles : CommandFixture {
  // Appends, appends again, then overwrites `output`; the file holds one,
  // two, then one block, and nothing is left beside it.
  void StoreThreeTimes(const std::string& output, const std::string& listedAs) {
    state.Settings.OutputFile = output;
    state.OverwriteFlag = false;
    ASSERT_TRUE(do_Bin2c(state));
    ASSERT_TRUE(do_Bin2c(state));
    EXPECT_EQ(ReadFile(dir.Path(listedAs)), kBlock + kBlock);
    state.OverwriteFlag = true;
    ASSERT_TRUE(do_Bin2c(state));
    EXPECT_EQ(ReadFile(dir.Path(listedAs)), kBlock);
    std::vector<std::string> expected{listedAs, inputName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(dir), expected);
  }

  std::string inputName = "six.bin";
};

TEST(WindowsErrors, SystemCodesMapToTheUserTexts) {
  struct Case {
    int code;
    const char* text;
  };
  for (const Case& c : {Case{ERROR_FILE_NOT_FOUND, "File not found"}, Case{ERROR_PATH_NOT_FOUND, "File not found"},
                        Case{ERROR_ACCESS_DENIED, "File access denied"}, Case{ERROR_HANDLE_DISK_FULL, "Disk full"},
                        Case{ERROR_DISK_FULL, "Disk full"}, Case{ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
                        Case{ERROR_SHARING_VIOLATION, "I/O error 32"}, Case{ERROR_LOCK_VIOLATION, "I/O error 33"}})
    EXPECT_EQ(IoErrorText(c.code), c.text) << c.code;
  // On a console, fixed words beside a bare code.
  EXPECT_EQ(ConsoleErrorMessage(InOutError(ERROR_SHARING_VIOLATION, "f")), "I/O error 32 (the file is in use).");
  EXPECT_EQ(ConsoleErrorMessage(InOutError(ERROR_FILENAME_EXCED_RANGE, "f")), "I/O error 206 (file name too long).");
  EXPECT_EQ(ConsoleErrorMessage(InOutError(ERROR_DISK_FULL, "f")), "Disk full.");
}

TEST_F(WindowsFiles, DriveLettersAndBothSlashes) {
  std::string full = Utf8Name(fs::absolute(FsPath(dir.Path("out.c"))));
  ASSERT_EQ(full[1], ':');
  std::string slashes = full;
  std::replace(slashes.begin(), slashes.end(), '\\', '/');
  std::string backslashes = full;
  std::replace(backslashes.begin(), backslashes.end(), '/', '\\');
  StoreThreeTimes(slashes, "out.c");
  fs::remove(FsPath(full));
  StoreThreeTimes(backslashes, "out.c");
}

TEST_F(WindowsFiles, NamesWithLettersBeyondAscii) {
  inputName = "Gr\xC3\xB6\xC3\x9F" "e.bin";
  fs::rename(FsPath(dir.Path("six.bin")), FsPath(dir.Path(inputName)));
  state.Settings.InputFile = dir.Path(inputName);
  // Cyrillic and a euro sign: no single code page holds both.
  StoreThreeTimes(dir.Path("\xD0\x94\xD0\xB0\xE2\x82\xAC.c"), "\xD0\x94\xD0\xB0\xE2\x82\xAC.c");
}

TEST_F(WindowsFiles, NameLongerThanTheOldPathLimit) {
  std::string name(248, 'n');
  name += ".c";
  ASSERT_GT(dir.Path(name).size(), std::size_t{MAX_PATH});
  StoreThreeTimes(dir.Path(name), name);
}

// A TMP longer than the old path limit is the folder whole, or none (the
// store then takes the target's folder): never a name cut short.
TEST_F(WindowsFiles, ALongTmpIsTakenWholeOrNotAtAll) {
  const std::string tmp = dir.Path(std::string(150, 't') + "\\" + std::string(150, 'u'));
  ASSERT_GT(tmp.size(), std::size_t{300});
  fs::create_directories(FsPath(tmp));
  wchar_t old[32768];
  const DWORD had = ::GetEnvironmentVariableW(L"TMP", old, 32768);
  ASSERT_TRUE(::SetEnvironmentVariableW(L"TMP", sys::win32::Wide(tmp).c_str()));
  const sys::store::Name folder = sys::store::ScratchFolder();
  ::SetEnvironmentVariableW(L"TMP", had ? old : nullptr);
  if (!folder.empty()) {
    EXPECT_EQ(sys::win32::Utf8(folder), tmp + "\\");
    sys::store::Error error = 0;
    sys::store::File scratch = sys::store::CreateScratch(folder, error);
    EXPECT_NE(scratch, sys::store::kNoFile) << error;
    sys::store::CloseReporting(scratch);
  }
}

TEST_F(WindowsFiles, OutputOpenInAnotherProgramIsReportedAndKept) {
  WriteFile(dir.Path("out.c"), "old");
  // An editor that holds the file open and shares it with no one.
  HANDLE held = ::CreateFileW(FsPath(dir.Path("out.c")).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  state.Settings.OutputFile = dir.Path("out.c");
  for (bool overwrite : {false, true}) {
    state.OverwriteFlag = overwrite;
    try {
      do_Bin2c(state);
      ADD_FAILURE() << "no error";
    } catch (const InOutError& e) {
      EXPECT_EQ(std::string(e.what()), "I/O error 32");
      EXPECT_EQ(e.FileName(), dir.Path("out.c"));
    }
  }
  ::CloseHandle(held);
  EXPECT_EQ(ReadFile(dir.Path("out.c")), "old");
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"out.c", "six.bin"}));
}

TEST_F(WindowsFiles, OverwriteOfAFileWithTwoNamesChangesBoth) {
  WriteFile(dir.Path("out.c"), "old text, longer than the new one will be, so a cut is needed too......");
  ASSERT_TRUE(::CreateHardLinkW(FsPath(dir.Path("other.c")).c_str(), FsPath(dir.Path("out.c")).c_str(), nullptr));
  state.Settings.OutputFile = dir.Path("out.c");
  state.OverwriteFlag = true;
  ASSERT_TRUE(do_Bin2c(state));
  EXPECT_EQ(ReadFile(dir.Path("out.c")), kBlock);
  EXPECT_EQ(ReadFile(dir.Path("other.c")), kBlock);
  EXPECT_EQ(Names(dir), (std::vector<std::string>{"other.c", "out.c", "six.bin"}));
}

// Ctrl+C while a failed in-place overwrite is being rolled back: the
// system's handler thread (kernel32's CtrlRoutine, which takes the console's
// lock as a real event does) meets the roll-back, and the program still
// ends, with the old text in place. Run in a child of the test, since the
// program ends by it; a watchdog turns a hang into a status of its own.
// A death test's child and its parent share one folder, named through the
// environment; the child has a watchdog that turns a hang into status 99.
struct CtrlCChild {
  explicit CtrlCChild(const char* variable) {
    if (const char* given = std::getenv(variable)) {
      folder = given;
      std::thread([] {
        ::Sleep(30000);
        ::TerminateProcess(::GetCurrentProcess(), 99);
      }).detach();
    } else {
      own = std::make_unique<TempDir>();
      folder = own->Path("");
      ::SetEnvironmentVariableA(variable, folder.c_str());
    }
  }
  std::unique_ptr<TempDir> own;
  std::string folder;
  // The system's handler thread, as a real console event starts it.
  LPTHREAD_START_ROUTINE ctrlRoutine = reinterpret_cast<LPTHREAD_START_ROUTINE>(
      reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine")));
};

TEST(WindowsStoreCtrlC, DuringRollBackTheProgramStillEnds) {
  CtrlCChild child("TABULATRIX_CTRL_C_FOLDER");
  const std::string folder = child.folder;
  const std::string path = folder + "\\out.c";
  const std::string old(64 << 20, 'o');
  auto ctrlRoutine = child.ctrlRoutine;
  if (!ctrlRoutine) GTEST_SKIP() << "kernel32 exports no CtrlRoutine here";
  EXPECT_EXIT(
      {
        WriteFile(path, old);
        // A second name: the overwrite is written in place, its old text saved.
        ::CreateHardLinkW(FsPath(folder + "\\link.c").c_str(), FsPath(path).c_str(), nullptr);
        {
          OutputStore store(path, true);
          store.Write(std::string(64 << 20, 'n'));
          // Arrives while the store puts the old text back (some 64 MiB:
          // long enough to be met there).
          ::CreateThread(nullptr, 0, ctrlRoutine, reinterpret_cast<void*>(CTRL_C_EVENT), 0, nullptr);
        }
        ::Sleep(20000);
        ::ExitProcess(98);
      },
      // By the store's handler, or by the system's own once the roll-back
      // is done (which under Wine ends with status 0); never by the
      // watchdog (99) or after the wait (98).
      [](int status) { return status == static_cast<int>(STATUS_CONTROL_C_EXIT) || status == 0; }, "");
  EXPECT_TRUE(ReadFile(path) == old);
}

// Ctrl+C while a step of a store waits for the console's lock, which the
// system's handler thread holds while it runs: the handler must not wait
// for the step in turn. The step ends, the store is rolled back and the
// program ends by the request; a watchdog turns a hang into a status of
// its own.
TEST(WindowsStoreCtrlC, AStepThatWaitsForTheConsoleStillEnds) {
  CtrlCChild child("TABULATRIX_CTRL_C_STEP_FOLDER");
  const std::string path = child.folder + "\\out.c";
  auto ctrlRoutine = child.ctrlRoutine;
  if (!ctrlRoutine) GTEST_SKIP() << "kernel32 exports no CtrlRoutine here";
  EXPECT_EXIT(
      {
        WriteFile(path, "old");
        OutputStore store(path, false);
        store.Write("new text");
        {
          sys::store::Held step;
          ::CreateThread(nullptr, 0, ctrlRoutine, reinterpret_cast<void*>(CTRL_C_EVENT), 0, nullptr);
          ::Sleep(500);
          // Takes the console's lock, as a console call inside a step would.
          ::SetConsoleCtrlHandler(nullptr, FALSE);
        }
        ::Sleep(20000);
        ::ExitProcess(98);
      },
      [](int status) { return status == static_cast<int>(STATUS_CONTROL_C_EXIT); }, "");
  EXPECT_EQ(ReadFile(path), "old");
}

// Ctrl+C before any output is open, in a program that took the stop
// requests at its start (as tabulatrix-cli does): the interrupt's status,
// where the system's own handling may end it with 0 (Wine's, now and then).
TEST(WindowsStoreCtrlC, BeforeAnyStoreTheStatusIsTheInterrupts) {
  CtrlCChild child("TABULATRIX_CTRL_C_EARLY_FOLDER");
  auto ctrlRoutine = child.ctrlRoutine;
  if (!ctrlRoutine) GTEST_SKIP() << "kernel32 exports no CtrlRoutine here";
  EXPECT_EXIT(
      {
        PrepareStopRequests();
        ::CreateThread(nullptr, 0, ctrlRoutine, reinterpret_cast<void*>(CTRL_C_EVENT), 0, nullptr);
        ::Sleep(20000);
        ::ExitProcess(98);
      },
      [](int status) { return status == static_cast<int>(STATUS_CONTROL_C_EXIT); }, "");
}

TEST_F(WindowsFiles, ShortInputNameUnderADeepFolder) {
  // A current folder of 250 characters: the name as typed is short, the
  // whole name beyond the old limit.
  std::string deep = dir.Path("");
  while (deep.ends_with("\\") || deep.ends_with("/")) deep.pop_back();
  if (deep.size() > 240) GTEST_SKIP() << "the test folder's name is too long already";
  deep += "\\" + std::string(250 - deep.size(), 'd');
  const std::string input = "input-with-a-longer-name.bin";
  fs::create_directories(FsPath(deep));
  WriteFile("\\\\?\\" + deep + "\\" + input, ReadFile(dir.Path("six.bin")));
  wchar_t before[MAX_PATH + 1];
  ::GetCurrentDirectoryW(MAX_PATH + 1, before);
  ASSERT_TRUE(::SetCurrentDirectoryW(FsPath(deep).c_str()));
  state.Settings.InputFile = input;
  state.Settings.OutputFile = "out.c";
  state.OverwriteFlag = false;
  bool done = false;
  try {
    done = do_Bin2c(state);
  } catch (const std::exception& e) {
    ADD_FAILURE() << e.what();
  }
  // The name the file functions get is decided on the whole name; Wine
  // opens long names without that form too, so this is what shows it here.
  const std::wstring given = sys::win32::FileName(input);
  ::SetCurrentDirectoryW(before);
  EXPECT_TRUE(given.starts_with(L"\\\\?\\")) << Utf8Name(given);
  EXPECT_TRUE(done);
  EXPECT_EQ(ReadFile("\\\\?\\" + deep + "\\out.c"), kBlock);
}

}  // namespace

#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "state/LogArea.h"
#include "state/State.h"

// Expects `statement` to throw `type` with the message the user sees
// (ErrorMessage, NUL bytes and all).
#define EXPECT_THROW_MSG(statement, type, message)                                      \
  do {                                                                                  \
    try {                                                                               \
      statement;                                                                        \
      ADD_FAILURE() << "no " #type " from " #statement;                                 \
    } catch (const type& thrown) {                                                      \
      EXPECT_EQ(ErrorMessage(thrown), message);                                         \
    }                                                                                   \
  } while (false)

// Names in the tests are UTF-8 text, as in the program.
std::filesystem::path FsPath(const std::string& name);
std::string Utf8Name(const std::filesystem::path& path);

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::string Path(const std::string& name) const { return Utf8Name(dir_ / FsPath(name)); }

 private:
  std::filesystem::path dir_;
};

std::string ReadFile(const std::string& path);
// Text as the program prints it: lines end in CR LF on Windows.
std::string ConsoleText(std::string text);
void WriteFile(const std::string& path, const std::string& bytes);
std::string DataFile(const std::string& name);

// A log area that keeps copies of its lines, for looking at what a command
// showed.
class RecordingLog : public LogArea {
 public:
  void Clear() override { lines.clear(); }
  void Append(std::string_view line) override { lines.emplace_back(line); }
  void AppendAll(std::shared_ptr<const TextLines> list) override {
    for (std::size_t i = 0; i < list->Count(); ++i) lines.emplace_back(list->Line(i));
  }
  std::vector<std::string> lines;
};

// Lines joined with CR LF after each, as they stand in an output file.
std::string CrLf(const std::vector<std::string>& lines);

struct CliRun {
  int status;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

struct CliOptions {
  // Limits for the program's process (0: none); POSIX only.
  unsigned long long fileSize = 0;
  unsigned long long addressSpace = 0;
  // Run as the user nobody when the tests run as root (through setpriv),
  // so that permissions hold as they do for any user; POSIX only.
  bool unprivileged = false;
  // Standard input: a pipe that carries this text, when set; standard
  // output goes to `stdoutPath` (appended) when one is named.
  std::optional<std::string> stdinText = {};
  std::string stdoutPath = {};
  // Windows: a process group of its own, to be sent Ctrl+Break alone; a
  // console of its own (standard output stays where it goes).
  bool newProcessGroup = false;
  bool newConsole = false;
  // POSIX only: a command the program runs under (strace ...), and
  // "NAME=value" settings added to its environment.
  std::vector<std::string> wrapper = {};
  std::vector<std::string> environment = {};
  // Windows only: one more argument, in UTF-16 as it is (a lone surrogate,
  // which UTF-8 cannot carry).
  std::wstring wideArgument = {};
};

// A started run of the built tabulatrix-cli.
struct CliProcess {
  int pid;
  void* handle = nullptr;  // Windows: the process, until finished
  std::string outPath;
  std::string errPath;
  bool ownOut;
};

// A run's capture files in `dir`, before it starts.
CliProcess PrepareCli(const TempDir& dir, const CliOptions& options);
// Starts tabulatrix-cli in `dir` with the arguments exactly as given.
CliProcess StartCli(const TempDir& dir, const std::vector<std::string>& args, const CliOptions& options = {});
CliRun FinishCli(const CliProcess& process);

// Start and finish in one; `during`, when given, runs in the test while
// the program runs.
CliRun RunCli(const TempDir& dir, const std::vector<std::string>& args, const CliOptions& options = {},
              const std::function<void(int pid)>& during = {});

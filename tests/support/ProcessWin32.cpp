// Running the program in a child process on Windows.

#include <windows.h>

#include <stdexcept>

#include "TestSupport.h"

namespace {

// Opens a file the child can inherit. Appending keeps what is there and adds at the end; otherwise
// the file is emptied. The share flags let a test read or delete it while the program still holds
// it.
HANDLE Inheritable(const std::string& path, bool append) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE h = ::CreateFileW(FsPath(path).c_str(), append ? FILE_APPEND_DATA : GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                           append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + path);
  return h;
}

}  // namespace

CliProcess StartCli(const TempDir& dir, const std::vector<std::string>& args, const CliOptions& options) {
  // Refused before any file or handle exists, so nothing needs undoing.
  if (options.fileSize || options.addressSpace || options.unprivileged)
    throw std::logic_error("process limits and users are POSIX only");
  CliProcess p = PrepareCli(dir, options);
  // Each argument quoted: the program splits by the system's rule, where
  // quotes keep blanks and an empty pair is no argument.
  std::wstring line = L"\"" + FsPath(TABULATRIX_CLI).wstring() + L"\"";
  for (const std::string& a : args) line += L" \"" + FsPath(a).wstring() + L"\"";
  if (!options.wideArgument.empty()) line += L" \"" + options.wideArgument + L"\"";

  HANDLE out = Inheritable(p.outPath, !p.ownOut);
  HANDLE err = Inheritable(p.errPath, false);
  HANDLE inRead = nullptr, inWrite = nullptr;
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Both pipe ends are created inheritable, then the write end is taken back: a child holding it
  // would never see the end of its input.
  if (options.stdinText) {
    if (!::CreatePipe(&inRead, &inWrite, &inherit, 0)) throw std::runtime_error("pipe failed");
    ::SetHandleInformation(inWrite, HANDLE_FLAG_INHERIT, 0);
  } else {
    // Without text the program reads from NUL, which ends at once, so it cannot wait for a
    // keyboard.
    inRead = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                           nullptr);
  }
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = inRead;
  start.hStdOutput = out;
  start.hStdError = err;
  PROCESS_INFORMATION info{};
  std::wstring folder = FsPath(dir.Path("")).wstring();
  // CreateProcessW may change the command line in place, so it gets the string's own buffer.
  // Passing TRUE is what hands the inheritable handles on.
  BOOL started = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE,
                                  (options.newProcessGroup ? CREATE_NEW_PROCESS_GROUP : 0) |
                                      (options.newConsole ? CREATE_NEW_CONSOLE : 0),
                                  nullptr, folder.c_str(), &start,
                                  &info);
  ::CloseHandle(out);
  ::CloseHandle(err);
  ::CloseHandle(inRead);
  // The child's ends are closed by now whether or not it started. Were the read end still open
  // here, a write to a program that has exited could block instead of failing.
  if (!started) {
    if (inWrite) ::CloseHandle(inWrite);
    throw std::runtime_error("cannot start " + std::string(TABULATRIX_CLI));
  }
  ::CloseHandle(info.hThread);
  if (inWrite) {
    const std::string& text = *options.stdinText;
    for (std::size_t done = 0; done < text.size();) {
      DWORD put = 0;
      if (!::WriteFile(inWrite, text.data() + done, static_cast<DWORD>(text.size() - done), &put, nullptr)) break;
      done += put;
    }
    ::CloseHandle(inWrite);
  }
  // The process handle stays open for FinishCli, which also keeps Windows from reusing the id
  // while a test works with it.
  p.pid = static_cast<int>(info.dwProcessId);
  p.handle = info.hProcess;
  return p;
}

// Waits without a time limit and closes the handle, so it may run only once for each process.
CliRun FinishCli(const CliProcess& p) {
  HANDLE process = static_cast<HANDLE>(p.handle);
  ::WaitForSingleObject(process, INFINITE);
  DWORD status = 1;
  ::GetExitCodeProcess(process, &status);
  ::CloseHandle(process);
  // A crash code such as 0xC0000005 turns into a negative status, here -1073741819.
  CliRun run{static_cast<int>(status), "", ReadFile(p.errPath)};
  if (p.ownOut) run.out = ReadFile(p.outPath);
  return run;
}

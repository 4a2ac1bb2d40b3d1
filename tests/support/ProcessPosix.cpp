// Running the program in a child process on POSIX.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <stdexcept>

#include "PosixProcess.h"
#include "TestSupport.h"

int InChildWithFileLimit(unsigned long long limit, int (*fn)(void*), void* arg) {
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // With the signal ignored, a write past the limit fails with an error that fn can see, instead
    // of killing the child.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    ::_exit(fn(arg));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // A child killed by signal 9 gives 137. Only the low eight bits of fn's result come through, so
  // 256 reads as 0.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

CliProcess StartCli(const TempDir& dir, const std::vector<std::string>& args, const CliOptions& options) {
  CliProcess p = PrepareCli(dir, options);
  std::vector<std::string> command;
  if (options.unprivileged && RunningAsRoot())
    command = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"};
  // The command nests from left to right: setpriv drops the user first, then the wrapper runs,
  // then the program, so the wrapper has lost root too.
  command.insert(command.end(), options.wrapper.begin(), options.wrapper.end());
  command.push_back(TABULATRIX_CLI);
  command.insert(command.end(), args.begin(), args.end());
  int input[2] = {-1, -1};
  if (options.stdinText && ::pipe(input) != 0) throw std::runtime_error("pipe failed");
  p.pid = ::fork();
  if (p.pid < 0) throw std::runtime_error("fork failed");
  if (p.pid == 0) {
    // The program starts as from a shell: a SIGPIPE this process chose to
    // ignore (it feeds pipes) is not the program's.
    std::signal(SIGPIPE, SIG_DFL);
    // The folder changes before the files open, so a relative stdoutPath is taken from the test's
    // folder.
    if (::chdir(dir.Path("").c_str()) != 0) ::_exit(126);
    int out = ::open(p.outPath.c_str(), O_WRONLY | O_CREAT | (p.ownOut ? O_TRUNC : O_APPEND), 0644);
    int err = ::open(p.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // The child must close its copy of the write end as well, or it would keep its own input open
    // and never read the end of it.
    if (options.stdinText) {
      ::dup2(input[0], 0);
      ::close(input[0]);
      ::close(input[1]);
    }
    // Limits set here survive the exec and bind a wrapper too; the file size limit also covers the
    // captured output.
    if (options.fileSize) {
      struct rlimit rl{options.fileSize, options.fileSize};
      ::setrlimit(RLIMIT_FSIZE, &rl);
    }
    if (options.addressSpace) {
      struct rlimit rl{options.addressSpace, options.addressSpace};
      ::setrlimit(RLIMIT_AS, &rl);
    }
    // putenv keeps the pointer, not a copy; the strings in options stay alive until the exec
    // replaces the process.
    for (const std::string& setting : options.environment) ::putenv(const_cast<char*>(setting.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  if (options.stdinText) {
    ::close(input[0]);
    // If the program ends without reading its input, the write below now returns an error and the
    // loop stops, where the signal would end the tests.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string& text = *options.stdinText;
    // A write may take only part of the text, so each one continues where the last stopped.
    for (std::size_t done = 0; done < text.size();) {
      ssize_t put = ::write(input[1], text.data() + done, text.size() - done);
      if (put <= 0) break;
      done += static_cast<std::size_t>(put);
    }
    ::close(input[1]);
  }
  return p;
}

// Call once for each started process, as the wait reaps it. With a stdoutPath given, out stays
// empty and the caller reads that file.
CliRun FinishCli(const CliProcess& p) {
  int status = 0;
  ::waitpid(p.pid, &status, 0);
  CliRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "", ReadFile(p.errPath)};
  if (p.ownOut) run.out = ReadFile(p.outPath);
  return run;
}

long long BytesWritten(int pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = 0;
  // Lines are read as pairs of name and number. For a process that is gone the file does not open,
  // the loop never runs and -1 is returned.
  while (io >> key >> value)
    if (key == "wchar:") return value;
  return -1;
}

bool RunningAsRoot() { return ::geteuid() == 0; }

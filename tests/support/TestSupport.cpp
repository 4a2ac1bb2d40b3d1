#include "TestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tabulatrix-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string DataFile(const std::string& name) { return std::string(TABULATRIX_TEST_DATA) + "/" + name; }

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

int InChildWithFileLimit(unsigned long long limit, int (*fn)(void*), void* arg) {
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit rl{limit, limit};
    ::setrlimit(RLIMIT_FSIZE, &rl);
    ::_exit(fn(arg));
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

CliRun RunCli(const TempDir& dir, const std::vector<std::string>& args, const std::string& stdoutPath,
              CliLimits limits, const std::function<void(int pid)>& during) {
  std::string outPath = stdoutPath.empty() ? dir.Path(".stdout") : stdoutPath;
  std::string errPath = dir.Path(".stderr");
  pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.Path("").c_str()) != 0) ::_exit(126);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(out, 1);
    ::dup2(err, 2);
    if (limits.fileSize) {
      struct rlimit rl{limits.fileSize, limits.fileSize};
      ::setrlimit(RLIMIT_FSIZE, &rl);
    }
    if (limits.addressSpace) {
      struct rlimit rl{limits.addressSpace, limits.addressSpace};
      ::setrlimit(RLIMIT_AS, &rl);
    }
    std::vector<char*> argv{const_cast<char*>(TABULATRIX_CLI)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(TABULATRIX_CLI, argv.data());
    ::_exit(127);
  }
  if (during) during(pid);
  int status = 0;
  ::waitpid(pid, &status, 0);
  CliRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), "", ReadFile(errPath)};
  if (stdoutPath.empty()) run.out = ReadFile(outPath);
  return run;
}

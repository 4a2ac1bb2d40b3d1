/*
 * Gives the tests their scratch folders, whole-file reading and writing, and the part of running
 * the program that does not depend on the platform. Names stay UTF-8 strings and become paths only
 * at the file calls. RunCli goes through StartCli to FinishCli, which reads back the capture files
 * PrepareCli named; those lie in the test's folder, so the folder must outlive the run.
 */
#include "TestSupport.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

std::filesystem::path FsPath(const std::string& name) {
  // Going through u8string marks the bytes as UTF-8; a plain string would be read in the system's
  // code page on Windows.
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string Utf8Name(const std::filesystem::path& path) {
  std::u8string name = path.u8string();
  return std::string(name.begin(), name.end());
}

TempDir::TempDir() {
  static std::mt19937_64 random{std::random_device{}()};
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path dir = base / ("tabulatrix-test-" + std::to_string(random() % 1000000000));
    // Fails where the name is taken: every test gets a folder of its own.
    if (std::filesystem::create_directory(dir)) {
      std::filesystem::permissions(dir, std::filesystem::perms::owner_all);
      dir_ = dir;
      return;
    }
  }
  throw std::runtime_error("no temporary folder");
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken its own rights to the folder away; without them the removal would fail.
  // Errors are dropped because a destructor must not throw.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(dir_, ignored);
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(FsPath(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  // In blocks: a character at a time takes minutes for the large outputs
  // of a build without optimisation.
  std::string bytes;
  // The last, short block makes read fail but still counts: 70000 bytes come as 65536, then 4464,
  // then none.
  char block[1 << 16];
  while (in.read(block, sizeof block) || in.gcount() > 0) bytes.append(block, static_cast<std::size_t>(in.gcount()));
  return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(FsPath(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string DataFile(const std::string& name) { return std::string(TABULATRIX_TEST_DATA) + "/" + name; }

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

CliProcess PrepareCli(const TempDir& dir, const CliOptions& options) {
  // The count goes up with each run in this process, so several runs in one folder keep separate
  // captures.
  static int runs = 0;
  ++runs;
  CliProcess p;
  p.ownOut = options.stdoutPath.empty();
  p.outPath = p.ownOut ? dir.Path(".stdout" + std::to_string(runs)) : options.stdoutPath;
  p.errPath = dir.Path(".stderr" + std::to_string(runs));
  return p;
}

CliRun RunCli(const TempDir& dir, const std::vector<std::string>& args, const CliOptions& options,
              const std::function<void(int pid)>& during) {
  CliProcess p = StartCli(dir, args, options);
  if (during) during(p.pid);
  return FinishCli(p);
}

std::string ConsoleText(std::string text) {
#ifdef _WIN32
  // The step of 2 passes the inserted CR and its LF; a step of 1 would find the same LF again and
  // never finish.
  for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) text.insert(at, 1, '\r');
#endif
  return text;
}

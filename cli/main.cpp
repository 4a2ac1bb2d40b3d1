// tabulatrix-cli: the window program's conversions for build scripts. Same
// switches and start-up state; results go to the output file, or to
// standard output when an array command names none.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "CommandTable.h"
#include "Convert.h"
#include "Errors.h"
#include "Switches.h"

namespace {

enum ExitStatus { kOk = 0, kFailed = 1, kUsage = 2 };

// Writes everything or throws InOutError.
void WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t put = ::write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw InOutError(errno);
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

// Writes the lines with LF endings, as they are made, in blocks of 1 MiB.
void PrintLines(int fd, const TextLines& lines) {
  lines.WriteText("\n", [fd](std::string_view chunk) { WriteAll(fd, chunk.data(), chunk.size()); });
}

void PrintHelp(int fd, const std::vector<std::string>& wrongParameters = {}) {
  TextLines lines;
  for (std::string_view line : HelpLines()) lines.Add(line);
  for (const std::string& arg : wrongParameters) lines.Add(WrongParameterLine(arg));
  PrintLines(fd, lines);
}

}  // namespace

int main(int argc, char** argv) {
  // A file size limit must fail the write (and be reported), not kill us.
  std::signal(SIGXFSZ, SIG_IGN);
  try {
    // An empty argument is no argument.
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i)
      if (*argv[i]) args.emplace_back(argv[i]);
    if (args.empty()) {
      PrintHelp(STDOUT_FILENO);
      return kOk;
    }
    SwitchResult switches = ParseSwitches(args);
    if (!switches.WrongParameters.empty()) {
      PrintHelp(STDERR_FILENO, switches.WrongParameters);
      return kUsage;
    }
    if (switches.Help) {
      PrintHelp(STDOUT_FILENO);
      return kOk;
    }
    if (switches.SelectedCommand == Command::None) {
      PrintHelp(STDERR_FILENO);
      return kUsage;
    }
    State state;
    ApplySwitches(switches, state);
    if (!RunCommand(state, switches.SelectedCommand)) {
      PrintLines(STDERR_FILENO, *state.OutputLines);
      return kFailed;
    }
    if (FindCommand(switches.SelectedCommand)->writesArray && state.Settings.OutputFile.empty())
      PrintLines(STDOUT_FILENO, *state.OutputLines);
    return kOk;
  } catch (const std::exception& e) {
    // File errors name the file, as a build log must show which one.
    const auto* io = dynamic_cast<const InOutError*>(&e);
    std::string file = io && !io->FileName().empty() ? io->FileName() + ": " : "";
    std::string message = "tabulatrix-cli: " + file + WithFullStop(ErrorMessage(e)) + "\n";
    (void)!::write(STDERR_FILENO, message.data(), message.size());
    return kFailed;
  }
}

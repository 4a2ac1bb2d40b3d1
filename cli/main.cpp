// tabulatrix-cli: the window program's conversions for build scripts. Same
// switches and start-up state; results go to the output file, or to
// standard output when an array command names none.

#include <algorithm>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "platform/System.h"
#include "session/Help.h"
#include "session/Session.h"

namespace {

enum ExitStatus { kOk = 0, kFailed = 1, kUsage = 2 };
constexpr int kStdout = 1;
constexpr int kStderr = 2;

// Writes the lines with the console's line break, as they are made, in
// blocks of 1 MiB.
void PrintLines(int stream, const TextLines& lines, std::size_t end = SIZE_MAX) {
  lines.WriteText(sys::kConsoleLineBreak, [stream](std::string_view chunk) { sys::WriteStandard(stream, chunk); }, 0,
                  end);
}

void PrintHelp(int stream, const std::vector<std::string>& wrongParameters = {}, bool added = false) {
  TextLines lines;
  for (const std::string& line : added ? LongHelpLines() : HelpLines()) lines.Add(line);
  for (const std::string& arg : wrongParameters) lines.Add(WrongParameterLine(arg));
  PrintLines(stream, lines);
}

// The console: help and failures on standard error, as Unix tools give
// them; a result without an output file on standard output; the load's
// notes, one "tabulatrix-cli: " line each, after what was stored.
class Console final : public FrontEnd {
 public:
  // No arguments is a call without a command: Unix tools answer it with
  // their usage on standard error.
  int NoArguments() override { return NoCommand(); }
  int Help(bool added, const std::vector<std::string>& wrongParameters) override {
    if (!wrongParameters.empty()) {
      PrintHelp(kStderr, wrongParameters);
      return kUsage;
    }
    PrintHelp(kStdout, {}, added);
    return kOk;
  }
  int Version() override {
    TextLines lines;
    lines.Add(VersionLine("tabulatrix-cli"));
    PrintLines(kStdout, lines);
    return kOk;
  }
  int NoCommand() override {
    PrintHelp(kStderr);
    return kUsage;
  }
  void StandardOutput(const State& state) override {
    PrintNotes(state);
    PrintLines(kStdout, *state.OutputLines);
  }
  int Finished(const State& state, bool done) override {
    if (!done) {
      // The failure lines, each reason given where it stood, in its file.
      const TextLines& lines = *state.OutputLines;
      PrintLines(kStderr, lines, lines.Count() - std::min(state.Notes.replacedLines, lines.Count()));
    }
    PrintNotes(state);
    return done ? kOk : kFailed;
  }

 private:
  void PrintNotes(const State& state) {
    if (notesPrinted_) return;
    notesPrinted_ = true;
    TextLines lines;
    for (const std::string& line : state.Notes.lines) lines.Add("tabulatrix-cli: " + line);
    PrintLines(kStderr, lines);
  }
  bool notesPrinted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  sys::PrepareProcess();
  try {
    State state;
    Console console;
    return RunSession(sys::ProgramArguments(argc, argv), state, console);
  } catch (const std::exception& e) {
    // File errors name the file, and a record's bad field its line, as a
    // build log must show which one.
    const auto* io = dynamic_cast<const InOutError*>(&e);
    const auto* conversion = dynamic_cast<const ConversionError*>(&e);
    std::string place = io && !io->FileName().empty()                 ? io->FileName() + ": "
                        : conversion && !conversion->Place().empty() ? conversion->Place() + ": "
                                                                      : "";
    std::string message = "tabulatrix-cli: " + place + ConsoleErrorMessage(e) + sys::kConsoleLineBreak;
    try {
      sys::WriteStandard(kStderr, message);
    } catch (const std::exception&) {
      // Nowhere left to report it; the status still says it failed.
    }
    return kFailed;
  }
}

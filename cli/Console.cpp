#include "Console.h"

#include <algorithm>

#include "base/Errors.h"
#include "platform/System.h"
#include "session/Help.h"

namespace {

enum ExitStatus { kOk = 0, kFailed = 1, kUsage = 2 };
constexpr int kStdout = 1;
constexpr int kStderr = 2;

}  // namespace

Console::Console(const Catalog& catalog, Writer write) : catalog_(catalog), write_(std::move(write)) {}

// Writes the lines with the console's line break, as they are made, in
// blocks of 1 MiB.
void Console::PrintLines(int stream, const TextLines& lines, std::size_t end) {
  lines.WriteText(sys::kConsoleLineBreak, [this, stream](std::string_view chunk) { write_(stream, chunk); }, 0, end);
}

void Console::PrintHelp(int stream, const std::vector<std::string>& wrongParameters, bool added) {
  TextLines lines;
  for (const std::string& line : added ? LongHelpLines(catalog_) : HelpLines(catalog_)) lines.Add(line);
  for (const std::string& arg : wrongParameters) lines.Add(WrongParameterLine(arg));
  PrintLines(stream, lines);
}

void Console::PrintNotes(const State& state) {
  if (notesPrinted_) return;
  notesPrinted_ = true;
  TextLines lines;
  for (const Note& note : state.Notes.lines) lines.Add("tabulatrix-cli: " + note.text);
  PrintLines(kStderr, lines);
}

// No arguments is a call without a command: Unix tools answer it with their
// usage on standard error.
int Console::NoArguments() { return NoCommand(); }

int Console::Help(bool added, const std::vector<std::string>& wrongParameters) {
  if (!wrongParameters.empty()) {
    PrintHelp(kStderr, wrongParameters, false);
    return kUsage;
  }
  PrintHelp(kStdout, {}, added);
  return kOk;
}

void Console::Hint(const std::string& line) { write_(kStderr, "tabulatrix-cli: " + line + sys::kConsoleLineBreak); }

int Console::Version() {
  TextLines lines;
  lines.Add(VersionLine("tabulatrix-cli"));
  PrintLines(kStdout, lines);
  return kOk;
}

int Console::List(const std::vector<std::string>& rows) {
  TextLines lines;
  for (const std::string& row : rows) lines.Add(row);
  PrintLines(kStdout, lines);
  return kOk;
}

int Console::NoCommand() {
  PrintHelp(kStderr, {}, false);
  return kUsage;
}

void Console::StandardOutput(const State& state) {
  PrintNotes(state);
  PrintLines(kStdout, *state.OutputLines);
}

int Console::Finished(const State& state, bool done) {
  if (!done) {
    // The failure lines, each reason given where it stood, in its file.
    const TextLines& lines = *state.OutputLines;
    PrintLines(kStderr, lines, lines.Count() - std::min(state.Notes.replacedLines, lines.Count()));
  }
  PrintNotes(state);
  return done ? kOk : kFailed;
}

void Console::Failed(const std::exception& e) {
  // File errors name the file, and a record's bad field its line, as a
  // build log must show which one.
  const auto* io = dynamic_cast<const InOutError*>(&e);
  const auto* conversion = dynamic_cast<const ConversionError*>(&e);
  const auto* memory = dynamic_cast<const OutOfMemoryError*>(&e);
  std::string place = io && !io->FileName().empty()                 ? io->FileName() + ": "
                      : conversion && !conversion->Place().empty() ? conversion->Place() + ": "
                      : memory && !memory->Place().empty()         ? memory->Place() + ": "
                                                                    : "";
  write_(kStderr, "tabulatrix-cli: " + place + ConsoleErrorMessage(e) + sys::kConsoleLineBreak);
}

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
void Console::PrintLines(int stream, const TextLines& lines) {
  lines.WriteText(sys::kConsoleLineBreak, [this, stream](std::string_view chunk) { write_(stream, chunk); });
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
  for (const Note& note : state.Notes.lines) lines.Add("tabulatrix-cli: " + note.text.Plain());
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
  PrintNotes(state);
  return done ? kOk : kFailed;
}

void Console::Report(State& state, const Failure& failure) {
  const std::string place = failure.Place();
  const std::string placed = place.empty() ? std::string() : place + ": ";
  TextLines lines;
  if (failure.kind == Failure::Kind::Output) {
    lines.Add(failure.reason.Plain());
  } else if (failure.kind == Failure::Kind::Load) {
    lines.Add(failure.loadLine);
    for (const std::string& text : state.Notes.Account(&failure)) lines.Add("tabulatrix-cli: " + text);
    notesPrinted_ = true;
  } else {
    // File errors name the file, and a record's bad field its line, as a
    // build log must show which one.
    lines.Add("tabulatrix-cli: " + placed + ConsoleReason(failure));
  }
  PrintLines(kStderr, lines);
}

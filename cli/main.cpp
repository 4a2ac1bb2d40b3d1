// tabulatrix-cli: the window program's conversions for build scripts. Same
// switches and start-up state; results go to the output file, or to
// standard output when an array command names none.

#include <algorithm>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "commands/CommandTable.h"
#include "commands/Commands.h"
#include "commands/Help.h"
#include "commands/Switches.h"
#include "platform/System.h"

namespace {

enum ExitStatus { kOk = 0, kFailed = 1, kUsage = 2 };
constexpr int kStdout = 1;
constexpr int kStderr = 2;

// Writes the lines with the console's line break, as they are made, in
// blocks of 1 MiB.
void PrintLines(int stream, const TextLines& lines) {
  lines.WriteText(sys::kConsoleLineBreak, [stream](std::string_view chunk) { sys::WriteStandard(stream, chunk); });
}

// The command's account of its input, one "tabulatrix-cli: " line each.
void PrintNotes(const Diagnostics& notes) {
  TextLines lines;
  for (const std::string& line : notes.lines) lines.Add("tabulatrix-cli: " + line);
  PrintLines(kStderr, lines);
}

void PrintHelp(int stream, const std::vector<std::string>& wrongParameters = {}, bool added = false) {
  TextLines lines;
  for (std::string_view line : added ? LongHelpLines() : HelpLines()) lines.Add(line);
  for (const std::string& arg : wrongParameters) lines.Add(WrongParameterLine(arg));
  PrintLines(stream, lines);
}

}  // namespace

int main(int argc, char** argv) {
  sys::PrepareProcess();
  try {
    const SwitchResult switches = ParseSwitches(sys::ProgramArguments(argc, argv));
    // No arguments is a call without a command: Unix tools answer it with
    // their usage on standard error.
    if (switches.NoArguments) {
      PrintHelp(kStderr);
      return kUsage;
    }
    if (!switches.WrongParameters.empty()) {
      PrintHelp(kStderr, switches.WrongParameters);
      return kUsage;
    }
    if (switches.Help || switches.LongHelp) {
      PrintHelp(kStdout, {}, switches.LongHelp);
      return kOk;
    }
    if (switches.Version) {
      TextLines lines;
      lines.Add(VersionLine("tabulatrix-cli"));
      PrintLines(kStdout, lines);
      return kOk;
    }
    if (switches.SelectedCommand == Command::None) {
      PrintHelp(kStderr);
      return kUsage;
    }
    // A switch the command would not read is a mistake in the call: it
    // would do nothing.
    if (auto notApplying = SwitchesNotApplying(switches, switches.SelectedCommand))
      throw ConversionError(*notApplying);
    State state;
    ApplySwitches(switches, state);
    if (!RunCommand(state, switches.SelectedCommand)) {
      // The failure lines, each reason given where it stood, in its file.
      const TextLines& lines = *state.OutputLines;
      const std::size_t kept = lines.Count() - std::min(state.Notes.replacedLines, lines.Count());
      lines.WriteText(sys::kConsoleLineBreak, [](std::string_view chunk) { sys::WriteStandard(kStderr, chunk); }, 0,
                      kept);
      PrintNotes(state.Notes);
      return kFailed;
    }
    PrintNotes(state.Notes);
    if (FindCommand(switches.SelectedCommand)->writesArray && state.Settings.OutputFile.empty())
      PrintLines(kStdout, *state.OutputLines);
    return kOk;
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

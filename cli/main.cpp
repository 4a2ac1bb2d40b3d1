// tabulatrix-cli: the window program's conversions for build scripts. Same
// switches and start-up state; results go to the output file, or to
// standard output when an array command names none.

#include <string>
#include <vector>

#include "commands/CommandTable.h"
#include "commands/Commands.h"
#include "generators/Generators.h"
#include "loaders/Loaders.h"
#include "base/Errors.h"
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
    if (switches.NoArguments) {
      PrintHelp(kStdout);
      return kOk;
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
      PrintLines(kStderr, *state.OutputLines);
      return kFailed;
    }
    if (FindCommand(switches.SelectedCommand)->writesArray && state.Settings.OutputFile.empty())
      PrintLines(kStdout, *state.OutputLines);
    return kOk;
  } catch (const std::exception& e) {
    // File errors name the file, as a build log must show which one.
    const auto* io = dynamic_cast<const InOutError*>(&e);
    std::string file = io && !io->FileName().empty() ? io->FileName() + ": " : "";
    std::string message = "tabulatrix-cli: " + file + WithFullStop(ErrorMessage(e)) + sys::kConsoleLineBreak;
    try {
      sys::WriteStandard(kStderr, message);
    } catch (const std::exception&) {
      // Nowhere left to report it; the status still says it failed.
    }
    return kFailed;
  }
}

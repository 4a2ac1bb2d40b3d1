// tabulatrix-cli: the window program's conversions for build scripts. Same
// switches and start-up state; results go to the output file, or to
// standard output when an array command names none.

#include "Console.h"
#include "base/Errors.h"
#include "platform/System.h"
#include "session/Catalog.h"
#include "store/OutputStore.h"

int main(int argc, char** argv) {
  sys::PrepareProcess();
  PrepareStopRequests();
  const Catalog& catalog = Catalog::Standard();
  Console console(catalog, [](int stream, std::string_view text) { sys::WriteStandard(stream, text); });
  State state;
  try {
    return RunSession(catalog, sys::ProgramArguments(argc, argv), state, console);
  } catch (const std::exception& e) {
    // Before the session (the arguments), or in its own report.
    try {
      console.Report(state, FailureOf(e));
    } catch (const std::exception&) {
      // Nowhere left to report it; the status still says it failed.
    }
    return 1;
  }
}

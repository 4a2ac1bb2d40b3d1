#pragma once

#include <string>
#include <vector>

#include "base/Failure.h"
#include "listing/TextLines.h"
#include "session/CommandTable.h"
#include "state/LogArea.h"
#include "state/State.h"

class Catalog;

// What a front end does at each step of a session; the steps and their
// order are the session's (RunSession, RunCommand), the same for the
// console and the window.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // The arguments held nothing but empty ones. Returns the exit status.
  virtual int NoArguments() = 0;
  // Before the switches apply: the fields' texts into the state.
  virtual void ReadFields(State& state) { (void)state; }
  // After: the fields show what the state now holds.
  virtual void ShowFields(const State& state) { (void)state; }
  // The help text (the long one with `added`), then the arguments that
  // matched no switch.
  virtual int Help(bool added, const std::vector<std::string>& wrongParameters) = 0;
  // After the help text: how a wrong parameter was meant, for a console.
  virtual void Hint(const std::string& line) { (void)line; }
  virtual int Version() = 0;
  // The catalogue's rows, a line each (--list).
  virtual int List(const std::vector<std::string>& lines) = 0;
  // Switches without a command.
  virtual int NoCommand() = 0;
  // The command line's command is about to run.
  virtual void Starting() {}
  // Runs the command line's command (RunCommand, in what the front end
  // needs around it).
  virtual bool Command(const Catalog& catalog, State& state, const CommandRow& command);
  // The switches kept for a command that it does not read, in one line
  // (a window's button after them at start-up): it runs nothing. A console,
  // whose session refuses them before, throws it.
  virtual void NotApplying(const std::string& line);
  // A failure, in the front end's words: a command's that its lines say
  // (a load's, "Please define Output-File!"), before Show; or one that
  // stopped the session (a value that does not parse, a file error, no
  // memory), which RunSession gives here.
  virtual void Report(State& state, const Failure& failure) = 0;
  // The command's lines, before anything is stored, so that a store error
  // leaves them visible.
  virtual void Show(const State& state) { (void)state; }
  // Array text with no output file named; a window has no such place.
  virtual void StandardOutput(const State& state) { (void)state; }
  // The command ended (`done`: with its result); returns the exit status.
  virtual int Finished(const State& state, bool done) { (void)state; return done ? 0 : 1; }
  // -close, once the command has finished.
  virtual void Close() {}
};

// A front end that shows a command's lines in a log area, as the window
// does; for a caller of RunCommand alone.
class LogFrontEnd : public FrontEnd {
 public:
  LogFrontEnd(const Catalog& catalog, LogArea& log) : catalog_(catalog), log_(log) {}
  int NoArguments() override { return 0; }
  int Help(bool added, const std::vector<std::string>& wrongParameters) override;
  int Version() override { return 0; }
  int List(const std::vector<std::string>& lines) override;
  void NotApplying(const std::string& line) override;
  int NoCommand() override { return 0; }
  // A command's failure as the lines the window always gave ("Error while
  // Load-MHX-File", "Line 5: ..."); another in the log area.
  void Report(State& state, const Failure& failure) override;
  void Show(const State& state) override;

 protected:
  const Catalog& catalog_;
  LogArea& log_;
};

// Runs one command on the state: the record switches, the load, the two
// numbers, render, show, deliver. A command begins a new OutputLines.
// Returns false when it ended with an expected failure, which the front
// end reports (a load's, "Please define Output-File!"); after a failed load
// nothing is stored. A text that does not parse, a file error and running
// out of memory throw, the fields their messages name named; what the
// front end showed before stays.
bool RunCommand(const Catalog& catalog, State& state, const CommandRow& command, FrontEnd& frontEnd);

// A failed load as a command reports it, with the state's notes from the
// load: the fields named, the source's error line, the window's log lines.
void ReportLoadFailure(const Catalog& catalog, const Source& source, Failure& failure, State& state, FrontEnd& frontEnd);

// The command line's session: parse, help or version, the switches that do
// not apply, then the command. Returns the exit status the front end
// gives; a failure that stops it (the switches that do not apply among
// them) is the front end's to report, and the status 1.
int RunSession(const Catalog& catalog, const std::vector<std::string>& args, State& state, FrontEnd& frontEnd);

// The five commands of the program's own catalogue in a log area.
bool do_Bin2Pas(State& state, LogArea& log);
bool do_Bin2c(State& state, LogArea& log);
bool do_Mhx2Pas(State& state, LogArea& log);
bool do_Mhx2c(State& state, LogArea& log);
bool do_Mhx2bin(State& state, LogArea& log);

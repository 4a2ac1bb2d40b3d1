#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "session/Session.h"

// The console's part in a session: help and failures on standard error,
// as Unix tools give them; a result without an output file on standard
// output; the load's notes, one "tabulatrix-cli: " line each, after what
// was stored.
class Console final : public FrontEnd {
 public:
  // Writes text to stream 1 (standard output) or 2 (standard error).
  using Writer = std::function<void(int stream, std::string_view text)>;
  Console(const Catalog& catalog, Writer write);

  int NoArguments() override;
  int Help(bool added, const std::vector<std::string>& wrongParameters) override;
  void Hint(const std::string& line) override;
  int Version() override;
  int List(const std::vector<std::string>& lines) override;
  int NoCommand() override;
  void StandardOutput(const State& state) override;
  int Finished(const State& state, bool done) override;
  // On standard error: a load's error line and its notes, the reason where
  // it stood among them, "file:line: reason" compilers' way; one line for
  // a failure that ended the session.
  void Report(State& state, const Failure& failure) override;

 private:
  void PrintLines(int stream, const TextLines& lines);
  void PrintHelp(int stream, const std::vector<std::string>& wrongParameters, bool added);
  void PrintNotes(const State& state);

  const Catalog& catalog_;
  Writer write_;
  bool notesPrinted_ = false;
};

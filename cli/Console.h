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

  // The one line of an error that ended the session.
  void Failed(const std::exception& error);

 private:
  void PrintLines(int stream, const TextLines& lines, std::size_t end = SIZE_MAX);
  void PrintHelp(int stream, const std::vector<std::string>& wrongParameters, bool added);
  void PrintNotes(const State& state);

  const Catalog& catalog_;
  Writer write_;
  bool notesPrinted_ = false;
};

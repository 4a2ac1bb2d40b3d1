// Switch handling and the Windows splitting rule on random arguments.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "session/Help.h"
#include "session/SwitchTable.h"
#include "platform/CommandLine.h"
#include "session/Catalog.h"

namespace {

bool Matches(const std::string& arg) {
  std::string lower = arg;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  for (const SwitchRow& s : Catalog::Standard().Switches())
    if (lower.rfind(s.text, 0) == 0) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);

  // Arguments separated by NUL bytes.
  std::vector<std::string> args;
  std::string current;
  for (char c : text) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  args.push_back(current);
  SwitchResult r = ParseSwitches(Catalog::Standard(), args);
  std::vector<std::string> wrong;
  // An empty argument is no argument.
  for (const std::string& arg : args)
    if (!arg.empty() && !Matches(arg)) wrong.push_back(arg);
  if (r.WrongParameters != wrong) std::abort();
  if (!wrong.empty() && !r.Help) std::abort();
  for (const auto& [row, value] : r.given)
    if (!value.empty() &&
        (row->kind == SwitchKind::Flag || static_cast<unsigned char>(value.front()) <= 32 ||
         static_cast<unsigned char>(value.back()) <= 32))
      std::abort();

  // Splitting: no quote survives, no argument is empty, and arguments without
  // blanks read back the same when joined by blanks.
  std::vector<std::string> split = SplitCommandLine(text);
  bool plain = true;
  std::string joined;
  for (const std::string& arg : split) {
    if (arg.empty() || arg.find('"') != std::string::npos || arg.find('\0') != std::string::npos) std::abort();
    for (char c : arg)
      if (static_cast<unsigned char>(c) <= 32) plain = false;
    joined += arg + " ";
  }
  if (plain && SplitCommandLine(joined) != split) std::abort();
  return 0;
}

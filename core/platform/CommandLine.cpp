/*
 * Splits the text in one pass, with a quote flag deciding whether blanks end the argument.
 */
#include "platform/CommandLine.h"

std::vector<std::string> SplitCommandLine(std::string_view commandLine) {
  std::vector<std::string> args;
  std::string current;
  bool quoted = false;
  for (char c : commandLine) {
    if (c == '\0') break;
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    // Without the cast, bytes above 127 would be negative where char is signed, and so count as
    // blanks.
    if (!quoted && static_cast<unsigned char>(c) <= 32) {
      if (!current.empty()) args.push_back(current);
      current.clear();
      continue;
    }
    current += c;
  }
  if (!current.empty()) args.push_back(current);
  return args;
}

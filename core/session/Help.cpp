#include "session/Help.h"

#include "session/SwitchTable.h"

std::vector<std::string> HelpLines() {
  std::vector<std::string> lines{"Tabulatrix Parameters:", "----------------------"};
  const SwitchRow* help = nullptr;
  for (const SwitchRow& row : Switches()) {
    if (row.group) continue;
    // -h is tried first but listed last.
    if (row.kind == SwitchKind::Help)
      help = &row;
    else
      lines.push_back(row.HelpLine());
  }
  if (help) lines.push_back(help->HelpLine());
  return lines;
}

std::vector<std::string> LongHelpLines() {
  std::vector<std::string> lines = HelpLines();
  const char* group = nullptr;
  for (const SwitchRow& row : Switches()) {
    if (!row.group) continue;
    if (!group || std::string_view(group) != row.group) {
      lines.emplace_back();
      if (*row.group) lines.emplace_back(row.group);
      group = row.group;
    }
    lines.push_back(row.HelpLine());
  }
  return lines;
}

void do_help(LogArea& log, bool added) {
  log.Clear();
  for (const std::string& line : added ? LongHelpLines() : HelpLines()) log.Append(line);
}

std::string VersionLine(std::string_view program) { return std::string(program) + " " + TABULATRIX_VERSION; }

std::string WrongParameterLine(std::string_view argument) {
  return "Wrong Parameter:" + std::string(argument);
}

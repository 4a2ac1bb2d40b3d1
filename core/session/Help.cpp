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
  const SwitchGroup* group = nullptr;
  for (const SwitchRow& row : Switches()) {
    if (!row.group) continue;
    if (group != row.group) {
      lines.emplace_back();
      if (std::string heading = row.group->heading(); !heading.empty()) lines.push_back(std::move(heading));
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

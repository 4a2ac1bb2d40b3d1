#include "session/Help.h"

#include "session/Catalog.h"
#include "session/SwitchTable.h"

std::vector<std::string> HelpLines(const Catalog& catalog) {
  std::vector<std::string> lines{"Tabulatrix Parameters:", "----------------------"};
  const SwitchRow* help = nullptr;
  for (const SwitchRow& row : catalog.Switches()) {
    if (row.group) continue;
    // -h is tried first but listed last.
    if (row.kind == SwitchKind::Help)
      help = &row;
    else
      lines.push_back(row.HelpLine(catalog));
  }
  if (help) lines.push_back(help->HelpLine(catalog));
  return lines;
}

std::vector<std::string> LongHelpLines(const Catalog& catalog) {
  std::vector<std::string> lines = HelpLines(catalog);
  const SwitchGroup* group = nullptr;
  for (const SwitchRow& row : catalog.Switches()) {
    if (!row.group) continue;
    if (group != row.group) {
      lines.emplace_back();
      if (std::string heading = row.group->heading(catalog); !heading.empty()) lines.push_back(std::move(heading));
      group = row.group;
    }
    lines.push_back(row.HelpLine(catalog));
  }
  return lines;
}

void do_help(LogArea& log, const Catalog& catalog, bool added) {
  log.Clear();
  for (const std::string& line : added ? LongHelpLines(catalog) : HelpLines(catalog)) log.Append(line);
}

std::string VersionLine(std::string_view program) { return std::string(program) + " " + TABULATRIX_VERSION; }

std::string WrongParameterLine(std::string_view argument) {
  return "Wrong Parameter:" + std::string(argument);
}

#pragma once

// What the help text and the manual page say of the catalogue's rows,
// checked against the rows themselves: each line returned names one thing
// a text leaves out or gets wrong.

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "session/Catalog.h"
#include "session/Help.h"

namespace tables {

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The man page's option entry of a switch: from its ".BI \-text" line to
// the next entry.
inline std::string Entry(const std::string& page, std::string_view switchText) {
  const std::string head = "\n.TP\n.BI \\" + std::string(switchText);
  const std::size_t at = page.find(head);
  if (at == std::string::npos) return {};
  const std::size_t end = page.find("\n.TP\n", at + head.size());
  return page.substr(at, end == std::string::npos ? std::string::npos : end - at) + "\n";
}

// Whether the entry names `name` as a macro's word (".B name", ".BR name ,"),
// a hyphen written as it is or as "\-".
inline bool Names(const std::string& entry, std::string_view name) {
  std::string pattern = "\n\\.BR? ";
  for (char c : name)
    pattern += c == '-' ? std::string("\\\\?-")
                        : std::regex_replace(std::string(1, c), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  return std::regex_search(entry, std::regex(pattern + "( |\n)"));
}

inline std::vector<std::string> Problems(const Catalog& catalog, const std::string& manPage) {
  std::vector<std::string> problems;
  const std::string page = ReadText(manPage);
  if (page.empty()) return {"no manual page at " + manPage};
  // The help names what -input: and -write: take.
  std::string inputHelp, writeHelp;
  for (const std::string& line : LongHelpLines(catalog)) {
    if (line.starts_with("-input:")) inputHelp = line;
    if (line.starts_with("-write:")) writeHelp = line;
  }
  for (const FormatRow* row : catalog.Formats().rows) {
    if (inputHelp.find(std::string(row->helpText)) == std::string::npos)
      problems.push_back("-input:'s help line leaves out " + std::string(row->name));
    if (!Names(Entry(page, "-input:"), row->name))
      problems.push_back("the manual's -input: leaves out " + std::string(row->name));
  }
  for (const ImageWriter* writer : catalog.Writers()) {
    if (!std::regex_search(writeHelp, std::regex("[ ,]" + std::string(writer->name) + "[ ,]")))
      problems.push_back("-write:'s help line leaves out " + std::string(writer->name));
    if (!Names(Entry(page, "-write:"), writer->name))
      problems.push_back("the manual's -write: leaves out " + std::string(writer->name));
  }
  for (const ChecksumRow* row : catalog.Checksums())
    if (!Names(Entry(page, "-crc:"), row->name)) problems.push_back("the manual's -crc: leaves out " + std::string(row->name));
  // The table of switches and commands: a column for each command, a row
  // for each switch that some commands do not read, each cell what the
  // switch table says.
  const std::size_t ts = page.find("\n.TS\n");
  const std::size_t te = page.find("\n.TE\n", ts + 1);
  if (ts == std::string::npos || te == std::string::npos) return {"the manual has no table of switches"};
  std::vector<std::vector<std::string>> rows;
  std::istringstream table(page.substr(ts + 5, te - ts - 5));
  std::string line;
  std::getline(table, line);  // the columns' format
  while (std::getline(table, line)) {
    std::vector<std::string> cells;
    std::size_t from = 0;
    for (std::size_t tab; (tab = line.find('\t', from)) != std::string::npos; from = tab + 1)
      cells.push_back(line.substr(from, tab - from));
    cells.push_back(line.substr(from));
    for (std::string& cell : cells)
      if (cell.starts_with("\\-")) cell.erase(0, 1);
    rows.push_back(cells);
  }
  std::vector<const CommandRow*> columns;
  for (std::size_t i = 1; !rows.empty() && i < rows[0].size(); ++i) {
    const CommandRow* command = catalog.FindCommand("-" + rows[0][i]);
    if (!command) problems.push_back("the manual's table has a column for no command: " + rows[0][i]);
    columns.push_back(command);
  }
  for (const CommandRow* command : catalog.Commands())
    if (std::find(columns.begin(), columns.end(), command) == columns.end())
      problems.push_back("the manual's table has no column for " + std::string(command->switchText));
  for (const SwitchRow& row : catalog.Switches()) {
    if (row.kind != SwitchKind::Value && row.kind != SwitchKind::Flag) continue;
    const auto it = std::find_if(rows.begin(), rows.end(), [&row](const auto& r) { return r[0] == row.text; });
    const bool some = row.records || row.declaration || row.appliesTo;
    if (it == rows.end()) {
      if (some) problems.push_back("the manual's table has no row for " + std::string(row.text));
      continue;
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (!columns[i]) continue;
      const std::string want = Applies(row, *columns[i]) ? "yes" : "-";
      if (i + 1 >= it->size() || (*it)[i + 1] != want)
        problems.push_back("the manual's table says " + std::string(row.text) + " with " +
                           std::string(columns[i]->switchText) + " wrong");
    }
  }
  for (std::size_t r = 1; r < rows.size(); ++r) {
    bool known = false;
    for (const SwitchRow& row : catalog.Switches()) known = known || rows[r][0] == row.text;
    if (!known) problems.push_back("the manual's table has a row for no switch: " + rows[r][0]);
  }
  return problems;
}

}  // namespace tables

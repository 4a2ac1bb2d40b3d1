/*
 * Turns the catalogue's rows into text: the short and long help, a tab-separated list and two
 * one-line messages. The long help starts from the short one, then goes over the same switch rows
 * again for the grouped ones the short one skips. The functions return their lines to the caller;
 * do_help alone writes to the log.
 */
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
    // A heading starts where the group differs from that of the row before, so a group's rows must
    // stand together in the table; split in two, it would get its heading twice.
    if (group != row.group) {
      lines.emplace_back();
      // A group with an empty heading is set off by the blank line alone.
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

std::vector<std::string> CatalogLines(const Catalog& catalog) {
  std::vector<std::string> lines;
  auto line = [&lines](std::string_view kind, std::string_view name, std::string_view extensions) {
    lines.push_back(std::string(kind).append("\t").append(name).append("\t").append(extensions));
  };
  for (const FormatRow* row : catalog.Formats().rows) line("input", row->name, row->extensions);
  // Raw bytes have no FormatRow, so their line is written by hand.
  line("input", "bin", ".bin");
  for (const ImageWriter* writer : catalog.Writers()) line("write", writer->name, writer->extensions);
  for (const Language* language : catalog.Languages()) {
    line("language", language->name, language->extensions);
    for (const LanguageForm& form : language->forms) line("form", form.name, form.extensions);
  }
  for (const ChecksumRow* row : catalog.Checksums()) line("checksum", row->name, "");
  // Command rows are skipped here; the loop over Commands() lists the commands.
  for (const SwitchRow& row : catalog.Switches())
    if (row.kind != SwitchKind::Command) line("switch", row.text, "");
  for (const CommandRow* row : catalog.Commands()) line("command", row->switchText, "");
  return lines;
}

std::string VersionLine(std::string_view program) { return std::string(program) + " " + TABULATRIX_VERSION; }

std::string WrongParameterLine(std::string_view argument) {
  return "Wrong Parameter:" + std::string(argument);
}

#include <bit>
#include <vector>

#include "base/Text.h"
#include "records/formats/Format.h"
#include "records/formats/FormatRows.h"

namespace {

std::vector<const FormatRow*>& Table() {
  static std::vector<const FormatRow*> table{&kMhxFormat, &kSrecFormat, &kIhexFormat, &kElfFormat, &kUf2Format, &kTitxtFormat};
  return table;
}

}  // namespace

std::span<const FormatRow* const> Formats() { return Table(); }

const FormatRow* FindFormat(std::string_view name) {
  const std::string lower = LowerAscii(std::string(name));
  for (const FormatRow* row : Table())
    if (row->name == lower) return row;
  return nullptr;
}

void AddFormat(const FormatRow& row) { Table().push_back(&row); }

const FormatRow* FormatReadingSrecType(unsigned k) {
  for (const FormatRow* row : Table())
    if (row->dataRecordTypes >> k & 1) return row;
  return nullptr;
}

const FormatRow* FormatOfName(std::string_view fileName) {
  const std::size_t dot = fileName.rfind('.');
  if (dot == std::string_view::npos || fileName.find_first_of("/\\", dot) != std::string_view::npos) return nullptr;
  const std::string ending = LowerAscii(std::string(fileName.substr(dot)));
  for (const FormatRow* row : Table()) {
    std::string_view list = row->extensions;
    while (!list.empty()) {
      const std::size_t blank = list.find(' ');
      if (list.substr(0, blank) == ending) return row;
      list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
    }
  }
  return nullptr;
}

const FormatRow* FormatOfLine(std::string_view line) {
  if (line.empty()) return nullptr;
  const FormatRow* best = nullptr;
  for (const FormatRow* row : Table()) {
    // A binary format has no mark: no line is its record.
    if (row->recordMark == 0 || row->recordMark != line[0]) continue;
    if (row->dataRecordTypes == 0) return row;
    // An S-record of any type (files begin with an S0): the row that reads
    // the most types.
    if (line.size() < 2 || line[1] < '0' || line[1] > '9') continue;
    if (!best || std::popcount(row->dataRecordTypes) > std::popcount(best->dataRecordTypes)) best = row;
  }
  return best;
}

const FormatRow* FormatMarkedBy(char mark) {
  for (const FormatRow* row : Table())
    if (row->recordMark != 0 && row->recordMark == mark) return row;
  return nullptr;
}

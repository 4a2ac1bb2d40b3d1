/*
 * Looks up a format by name, S-record type, file ending or record mark, walking the rows in list
 * order, so an earlier row wins a tie. Only the value asked for is lowered, so the rows' own names
 * and endings must be lower case.
 */
#include <bit>
#include <vector>

#include "base/Text.h"
#include "records/formats/Format.h"

const FormatRow* FormatList::Find(std::string_view name) const {
  const std::string lower = LowerAscii(std::string(name));
  for (const FormatRow* row : rows)
    if (row->name == lower) return row;
  return nullptr;
}

const FormatRow* FormatList::ReadingSrecType(unsigned k) const {
  // The shift binds before the mask: 0b1110 >> 3 & 1 is 1, 0b0110 >> 3 & 1 is 0.
  for (const FormatRow* row : rows)
    if (row->dataRecordTypes >> k & 1) return row;
  return nullptr;
}

const FormatRow* FormatList::OfName(std::string_view fileName) const {
  const std::size_t dot = fileName.rfind('.');
  // A separator after the last dot puts that dot in a directory's name, as in "out.d/image".
  if (dot == std::string_view::npos || fileName.find_first_of("/\\", dot) != std::string_view::npos) return nullptr;
  const std::string ending = LowerAscii(std::string(fileName.substr(dot)));
  for (const FormatRow* row : rows) {
    std::string_view list = row->extensions;
    while (!list.empty()) {
      const std::size_t blank = list.find(' ');
      // Whole entries are compared, so ".s1" does not match ".s19"; at the last entry `blank` is
      // npos and substr takes the rest.
      if (list.substr(0, blank) == ending) return row;
      list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
    }
  }
  return nullptr;
}

const FormatRow* FormatList::OfLine(std::string_view line) const {
  if (line.empty()) return nullptr;
  const FormatRow* best = nullptr;
  for (const FormatRow* row : rows) {
    // A binary format has no mark: no line is its record.
    if (row->recordMark == 0 || row->recordMark != line[0]) continue;
    if (row->dataRecordTypes == 0) return row;
    // An S-record of any type (files begin with an S0): the row that reads
    // the most types.
    if (line.size() < 2 || line[1] < '0' || line[1] > '9') continue;
    // Three bits of 0b1110 beat two of 0b0110, whichever comes first.
    if (!best || std::popcount(row->dataRecordTypes) > std::popcount(best->dataRecordTypes)) best = row;
  }
  return best;
}

const FormatRow* FormatList::MarkedBy(char mark) const {
  for (const FormatRow* row : rows)
    if (row->recordMark != 0 && row->recordMark == mark) return row;
  return nullptr;
}

#include <vector>

#include "base/Text.h"
#include "records/formats/Format.h"
#include "records/formats/FormatRows.h"

namespace {

std::vector<const FormatRow*>& Table() {
  static std::vector<const FormatRow*> table{&kMhxFormat, &kSrecFormat, &kIhexFormat};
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

const FormatRow* FormatMarkedBy(char mark) {
  for (const FormatRow* row : Table())
    if (row->recordMark == mark) return row;
  return nullptr;
}

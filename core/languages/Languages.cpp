#include <vector>

#include "languages/Language.h"
#include "listing/IndentedText.h"

namespace {

std::vector<const Language*>& Table() {
  static std::vector<const Language*> table{&kPascalLanguage, &kCLanguage};
  return table;
}

}  // namespace

std::span<const Language* const> Languages() { return Table(); }

void AddLanguage(const Language& language) { Table().push_back(&language); }

void IndentedLines::Flush() {
  if (lines_.empty()) return;
  out_.AddSource(std::make_shared<IndentedText>(indent_, std::move(lines_)));
  lines_.clear();
}

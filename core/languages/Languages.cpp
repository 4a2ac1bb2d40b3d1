#include <vector>

#include "languages/Language.h"

namespace {

std::vector<const Language*>& Table() {
  static std::vector<const Language*> table{&kPascalLanguage, &kCLanguage};
  return table;
}

}  // namespace

std::span<const Language* const> Languages() { return Table(); }

void AddLanguage(const Language& language) { Table().push_back(&language); }

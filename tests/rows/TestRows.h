#pragma once

#include "session/Catalog.h"

// The declaration bit of the test-only switch -zlower, beyond the ones of
// the program's languages.
constexpr unsigned kLowerDigits = 1u << 20;

// The rows of this folder's files (the build lists them).
void TestRows(CatalogRows& rows);

// The program's catalogue with the test rows after its own.
inline const Catalog& TestCatalog() {
  static const Catalog catalog = Catalog::Standard().With([] {
    CatalogRows rows;
    TestRows(rows);
    return rows;
  }());
  return catalog;
}

#pragma once

#include <span>

// A row of the catalogue (session/Catalog.h) is declared where it is made,
// by one of these, at the start of a line: the build finds every such line
// in the sources and lists the rows for the catalogue, kind by kind, in the
// order of their places (lowest first; the help names them so). A new
// row's file needs nothing else.
//
//   TABULATRIX_ROW(FormatRow, kIhexFormat, 30);
//   const FormatRow kIhexFormat{...};
//
// A list of rows is a function that gives them:
//
//   TABULATRIX_ROW_LIST(ChecksumRow, StandardChecksums, 10);
#define TABULATRIX_ROW(Type, name, place) extern const Type name
#define TABULATRIX_ROW_LIST(Type, function, place) std::span<const Type> function()

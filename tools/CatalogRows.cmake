# Writes the source of one function that adds every row the sources
# declare (core/base/Rows.h) to a catalogue's rows, in the order of their
# places. Run at build time: -DSOURCES_FILE=<list> -DOUT=<file.cpp>
# -DFUNCTION=<name>.
cmake_policy(SET CMP0007 NEW)
file(STRINGS "${SOURCES_FILE}" sources)
set(entries "")
foreach(source IN LISTS sources)
  # A row's line anywhere but at the start of a line would be compiled and
  # never listed: refused.
  file(STRINGS "${source}" indented REGEX "^[ \t]+TABULATRIX_ROW(_LIST)?\\(")
  if(indented)
    message(FATAL_ERROR "${source}: a row's line must begin the line: ${indented}")
  endif()
  file(STRINGS "${source}" lines REGEX "^TABULATRIX_ROW(_LIST)?\\(")
  foreach(line IN LISTS lines)
    if(NOT line MATCHES "^TABULATRIX_ROW(_LIST)?\\( *([A-Za-z_][A-Za-z0-9_]*) *, *([A-Za-z_][A-Za-z0-9_]*) *, *([0-9]+) *\\)")
      message(FATAL_ERROR "${source}: a row's line that does not read: ${line}")
    endif()
    set(list "${CMAKE_MATCH_1}")
    set(type "${CMAKE_MATCH_2}")
    set(name "${CMAKE_MATCH_3}")
    string(LENGTH "${CMAKE_MATCH_4}" digits)
    if(digits GREATER 6)
      message(FATAL_ERROR "${source}: a row's place is at most 999999: ${line}")
    endif()
    set(place "000000${CMAKE_MATCH_4}")
    string(LENGTH "${place}" length)
    math(EXPR from "${length} - 6")
    string(SUBSTRING "${place}" ${from} 6 place)
    list(APPEND entries "${place}|${type}|${name}|${list}")
  endforeach()
endforeach()
list(SORT entries)
set(declarations "")
set(calls "")
foreach(entry IN LISTS entries)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 1 type)
  list(GET fields 2 name)
  list(LENGTH fields n)
  set(list "")
  if(n GREATER 3)
    list(GET fields 3 list)
  endif()
  if(list STREQUAL "_LIST")
    string(APPEND declarations "TABULATRIX_ROW_LIST(${type}, ${name}, 0);\n")
    string(APPEND calls "  for (const ${type}& row : ${name}()) rows.Add(row);\n")
  else()
    string(APPEND declarations "TABULATRIX_ROW(${type}, ${name}, 0);\n")
    string(APPEND calls "  rows.Add(${name});\n")
  endif()
endforeach()
set(text "// Made by the build from the rows the sources declare; not to be edited.

#include \"base/Rows.h\"
#include \"session/Catalog.h\"

${declarations}
void ${FUNCTION}(CatalogRows& rows) {
${calls}}
")
file(WRITE "${OUT}.new" "${text}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")

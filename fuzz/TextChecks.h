#pragma once

// What every text a fuzz target makes must hold: as written it is its lines
// joined, of the size foretold, and every part of a line is that part of
// the whole line.

#include <cstdlib>
#include <string>

#include "listing/TextLines.h"

inline void CheckTextConsistent(const TextLines& lines) {
  std::string whole;
  lines.WriteText("\r\n", [&whole](std::string_view chunk) { whole += chunk; });
  std::string joined;
  for (std::size_t i = 0; i < lines.Count(); ++i) {
    const std::string line = lines.Line(i);
    joined += line + "\r\n";
    if (lines.LineLength(i) != line.size() || line.size() > lines.LongestLine()) std::abort();
    const std::size_t from = (i * 7919) % (line.size() + 1);
    const std::size_t to = from + (i * 104729) % (line.size() + 2);
    if (lines.LinePart(i, from, to) != line.substr(from, to - from)) std::abort();
  }
  if (whole != joined || lines.TextBytes(2) != whole.size()) std::abort();
}

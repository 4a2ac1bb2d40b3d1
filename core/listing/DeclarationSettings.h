#pragma once

#include <optional>
#include <string>

// The declaration switches as given, texts until a command reads them.
struct DeclarationSettings {
  bool literal = false;                // -literal: C string-literal pieces
  bool isStatic = false;               // -static
  std::optional<std::string> align;    // -align:N
  std::optional<std::string> section;  // -section:NAME
  std::optional<std::string> type;     // -type:NAME, the element type
  bool length = false;                 // -length: a constant with the element count
  bool address = false;                // -address: a constant with the image's first address
  bool Any() const { return literal || isStatic || align || section || type || length || address; }
};

#pragma once

#include <cstdint>
#include <string>

#include "listing/DeclarationSettings.h"
#include "state/State.h"

// The declaration switches, checked: a text that is no number throws the
// integer rule's ConversionError, a value the switch does not take a
// ConversionError that names it.
struct DeclarationOptions {
  bool literal = false;
  bool isStatic = false;
  std::uint32_t align = 0;  // 0: none
  std::string section;      // empty: none
  std::string type;         // empty: the form's own
  bool length = false;
  bool address = false;
};
DeclarationOptions ParseDeclarationSettings(const DeclarationSettings& settings);

// The C declaration of ByteImage with the options: the lines before the
// array (includes, attributes, the pragmas a long string needs), the array
// itself, then the constants.
void MakeDeclaredCArray(State& state, int spaces, int perLine, const DeclarationOptions& options);
// The Pascal typed constant with another element type and the constants.
void MakeDeclaredPasArray(State& state, int spaces, int perLine, const DeclarationOptions& options);

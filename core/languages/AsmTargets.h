#pragma once

#include <span>
#include <string_view>

#include "languages/Language.h"

// The object formats and ABIs the C language's assembler form is written
// for: how a section is named, whether symbols take a leading underscore,
// and the width of the ABI's unsigned long, which the constants take.
struct AsmTarget {
  enum class Object { Elf, Coff, MachO };
  std::string_view name;
  Object object;
  unsigned longBytes;
  bool underscore;
  // The least alignment of an array of 16 bytes or more: 16 where the
  // target may be x86-64, whose ABI gives it and whose compilers read such
  // an array, declared with its size, with aligned vector loads.
  unsigned arrayAlign;
};

std::span<const AsmTarget> AsmTargets();
// By name, in any case; null when there is none.
const AsmTarget* FindAsmTarget(std::string_view name);

// The C language's text in the assembler form of `target`: GNU assembler
// source, not to be preprocessed, that defines the array and its constants.
// Throws ConversionError for a name that is no C identifier, a section a
// target cannot take, or an element type that is no character type.
void RenderAsm(const AsmTarget& target, const RenderInput& input, TextLines& out);

#pragma once

#include <string_view>

#include "loaders/Loaders.h"
#include "stages/Stages.h"

// A command: a source (a loader, and for records the format -input: names)
// and a target (a language, or an image writer). The switch table offers
// each row as a switch, the help text gives its line, the window a button
// for the five of the table. A language's two commands are made from its
// row (Catalog); these are the commands of their own.
struct CommandRow {
  std::string_view switchText = {};   // as the switch table matches it
  std::string_view description = {};  // its help line's words
  const Source* source = nullptr;
  Target target = {};
  // Added to the first five: its switch is offered with the added ones,
  // and the window has no button for it.
  bool added = false;
  bool WritesArray() const { return target.language != nullptr; }
  // Whether it stores a file (an array or an image) rather than only
  // showing its text.
  bool Stores() const { return target.language || (target.writer && target.writer->stores); }
  bool WritesImage() const { return target.writer && target.writer->stores; }
};

extern const CommandRow kMhx2binCommand;
extern const CommandRow kInfoCommand;  // the memory map

#pragma once

#include <span>
#include <string_view>

#include "loaders/Loaders.h"
#include "stages/Stages.h"

// A command: a source (a loader, and for records the format -input: names)
// and a target (a language, or an image writer). The switch table offers
// each row as a switch, the help text gives its line, the window a button
// for the five of the table.
struct CommandRow {
  std::string_view switchText;  // as the switch table matches it
  std::string_view description;  // its help line's words
  const Source* source;
  Target target;
  // Added to the first five: its switch is offered with the added ones,
  // and the window has no button for it.
  bool added = false;
  bool WritesArray() const { return target.language != nullptr; }
  // Whether it stores a file (an array or an image) rather than only
  // showing its text.
  bool Stores() const { return target.language || (target.writer && target.writer->stores); }
  bool WritesImage() const { return target.writer && target.writer->stores; }
};

// The five commands, by their switches.
extern const CommandRow kBin2PasCommand;
extern const CommandRow kMhx2PasCommand;
extern const CommandRow kBin2cCommand;
extern const CommandRow kMhx2cCommand;
extern const CommandRow kMhx2binCommand;
extern const CommandRow kInfoCommand;  // the memory map

// In the order of the switch table and of the help text.
std::span<const CommandRow* const> Commands();
// Adds a command after the others (a build's own, or a test's), at
// start-up, before any argument is parsed; its switch is offered from then
// on.
void AddCommand(const CommandRow& row);

/*
 * Sets up and empties the results a state holds.
 */
#include "state/State.h"

State::State() : OutputLines(std::make_shared<TextLines>()), Log(&nullLog_) {}

void State::EmptyOutputLines() {
  Notes.Clear();
  // A shared list is left to its other holders; a sole one is reused.
  if (OutputLines.use_count() > 1)
    OutputLines = std::make_shared<TextLines>();
  else
    OutputLines->Clear();
}

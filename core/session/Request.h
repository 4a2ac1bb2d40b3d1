#pragma once

#include "languages/Language.h"
#include "records/ImageOptions.h"
#include "state/State.h"

// The typed request of a command, resolved from the state's texts when it
// runs, a stage at a time in the order its errors are reported: the record
// switches before the input is read, the two numbers after it, then the
// declarations. A text that is no number throws the integer rule's
// ConversionError; a value a switch does not take, one that names it.

// -input:, -verify, -fill:, -range:.
ImageOptions ParseRecordOptions(const SwitchTexts& switches);

// The declaration switches; any added declaration switch is kept as typed.
DeclarationOptions ParseDeclarationOptions(const SwitchTexts& switches);

// A number field as the listing takes it: 0 for 0 or less.
std::size_t CountOf(int value);

// A test-only declaration switch, -zlower, which the hexlines language
// takes.

#include "TestRows.h"
#include "session/SwitchTable.h"

namespace {

const SwitchRow kLower{"-zlower", SwitchKind::Flag, "-zlower        => Lower-case digits (test)", nullptr, false,
                       kLowerDigits, "Test rows:"};

// Its row.
const bool kAdded = (AddSwitch(kLower), true);

}  // namespace

// A test-only declaration switch, -zlower, which the hexlines language
// takes.

#include "TestRows.h"
#include "session/SwitchTable.h"

namespace {

const SwitchGroup kTestGroup{[] { return std::string("Test rows:"); }};
const SwitchRow kLower{"-zlower", SwitchKind::Flag, "", "Lower-case digits (test)", nullptr, false, kLowerDigits,
                       &kTestGroup};

// Its row.
const bool kAdded = (AddSwitch(kLower), true);

}  // namespace

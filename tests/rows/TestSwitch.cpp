// A test-only declaration switch, -zlower, which the hexlines language
// takes.

#include "TestRows.h"
#include "base/Rows.h"
#include "session/SwitchTable.h"

namespace {

const SwitchGroup kTestGroup{[](const Catalog&) { return std::string("Test rows:"); }};

}  // namespace

TABULATRIX_ROW(SwitchRow, kLower, 1000);
const SwitchRow kLower{.text = "-zlower",
                       .kind = SwitchKind::Flag,
                       .description = "Lower-case digits (test)",
                       .declaration = kLowerDigits,
                       .group = &kTestGroup};

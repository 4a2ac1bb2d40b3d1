#pragma once

// The declaration bit of the test-only switch -zlower, beyond the ones of
// the program's languages.
constexpr unsigned kLowerDigits = 1u << 20;

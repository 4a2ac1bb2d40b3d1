#pragma once

#include <string>

// Six letters or digits for a staging file's name, different on every call
// and in every process: two stores beside one target never pick the same.
std::string StagingSuffix();

#pragma once

#include <string>

#include "session/Catalog.h"

// The lists the CMake functions take their names from (formats and the
// endings of their files' names, writers, languages, C's forms, checksums,
// the switches they take as keywords), as a CMake file, so that a user's
// configure never runs the program.
std::string BuildFunctionLists(const Catalog& catalog);

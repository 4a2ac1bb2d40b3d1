#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "base/Said.h"

// Why a command, or a step of it, failed: one value for every front end,
// each of which words it its own way (a window's error box or log, a
// console's "tabulatrix-cli: file:line: reason").
struct Failure {
  enum class Kind {
    Load,    // a load gave no image: a missing file, no data, a record at fault, an image too large
    Value,   // a value that does not parse, or that the image cannot take
    Output,  // "Please define Output-File!": nowhere to store the result
    File,    // a file that cannot be read or stored
    Memory,  // out of memory
  };
  Kind kind = Kind::Load;
  // The file it is about; empty where the reason names it itself.
  std::string file = {};
  // The line of a record at fault; 0: none.
  std::uint64_t line = 0;
  // In fixed words; the fields it names are named by the session.
  Said reason = {};
  // The words a console adds: why the memory ran out ("it is larger than
  // half of the free memory"), or what a bare "I/O error <code>" means.
  std::string cause = {};
  std::string codeWords = {};

  // A load's. The error line of the command's loader ("Error while
  // Load-MHX-File"), and whether the reason stands under it among the
  // command's lines ("Line 5: ..."), as a window always showed it, or in
  // its log alone.
  std::string loadLine = {};
  bool amongLines = false;
  // Refused for the memory its extent would take.
  bool tooLarge = false;
  // Where the reason stands among the notes: how many come before it (the
  // inputs' read before it, and its own file's where they lead to it).
  std::size_t after = 0;

  // "file" or "file:line"; empty where there is no file.
  std::string Place() const {
    if (file.empty()) return {};
    return line ? std::string(file).append(1, ':').append(std::to_string(line)) : file;
  }
  // The reason after its place, compilers' way ("boot.hex:5: ...").
  std::string Placed() const {
    const std::string place = Place();
    return place.empty() ? reason.Plain() : place + ": " + reason.Plain();
  }
};

// The failure an exception stands for (every one the core throws, and the
// library's std::bad_alloc).
Failure FailureOf(const std::exception& e);

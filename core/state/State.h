#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing/DeclarationSettings.h"
#include "listing/TextLines.h"
#include "records/ImageOptions.h"
#include "state/Bytes.h"
#include "state/LogArea.h"

// What the fields and ArrayName hold at start-up.
constexpr std::string_view kInitialSpaces = "10";
constexpr std::string_view kInitialValuesPerLine = "16";
constexpr std::string_view kInitialArrayName = "My_Array";

// The texts a command reads when it runs; the two numbers stay text until
// the command parses them.
struct ConversionSettings {
  std::string InputFile;
  std::string OutputFile;
  std::string Spaces{kInitialSpaces};
  std::string ValuesPerLine{kInitialValuesPerLine};
};

// What a console says on standard error beside a command's lines, each line
// naming its file, compilers' way ("boot.hex:5: ..."): why a load failed,
// or what it left unread. The window's log keeps the lines it always had.
struct Diagnostics {
  // The last lines of OutputLines that `lines` stand for on a console (a
  // reason line "Line 5: ..." given there with its file): left out when
  // the console prints the failure.
  std::size_t replacedLines = 0;
  std::vector<std::string> lines;

  void Clear() {
    replacedLines = 0;
    lines.clear();
  }
};

// The program-wide state, in one object so that each front end (and each
// test) owns a fresh one.
struct State {
  State();
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  Bytes ByteImage;
  std::shared_ptr<TextLines> OutputLines;
  std::string ArrayName{kInitialArrayName};
  bool OverwriteFlag = false;
  ConversionSettings Settings;
  // The record commands' switches, set from the command line only.
  RecordSettings Records;
  // The array commands' declaration switches, likewise.
  DeclarationSettings Declarations;
  // The address of ByteImage's first byte (0 for a binary file).
  std::uint64_t ImageAddress = 0;
  // The last command's account for a console; emptied with OutputLines.
  Diagnostics Notes;
  LogArea* Log;

  // Empties OutputLines (and Notes). A list that a log area still shows is left to it
  // and replaced by a new one.
  void EmptyOutputLines();

 private:
  NullLog nullLog_;
};

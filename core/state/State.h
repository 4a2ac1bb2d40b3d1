#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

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
  LogArea* Log;

  // Empties OutputLines. A list that a log area still shows is left to it
  // and replaced by a new one.
  void EmptyOutputLines();

 private:
  NullLog nullLog_;
};

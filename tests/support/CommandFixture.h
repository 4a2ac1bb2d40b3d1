#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

// The six bytes 00 to 05 as the listings show them.
inline const std::vector<std::string> kSixPas{"  My_Array : Array[1..6] of byte =", "  (", "  $00, $01, $02, $03,",
                                              "  $04, $05", "  );"};
inline const std::vector<std::string> kSixC{"  const unsigned char My_Array[6] =", "  {", "  0x00, 0x01, 0x02, 0x03,",
                                            "  0x04, 0x05", "  };"};

// A state with a six-byte input file, spaces 2, four values a line.
struct CommandFixture : testing::Test {
  CommandFixture() {
    WriteFile(dir.Path("six.bin"), std::string("\0\1\2\3\4\5", 6));
    state.Settings.InputFile = dir.Path("six.bin");
    state.Settings.Spaces = "2";
    state.Settings.ValuesPerLine = "4";
  }
  std::string Out() const { return dir.Path("out.txt"); }

  TempDir dir;
  RecordingLog log;
  State state;
};

#pragma once

#include <cstdint>

// How the image is read as values: words of 1, 2, 4 or 8 bytes, each in
// its byte order. One byte a word is the byte image as it always was.
struct WordShape {
  unsigned bytes = 1;
  bool bigEndian = false;
  bool Wide() const { return bytes > 1; }
  unsigned Bits() const { return 8 * bytes; }
};

#pragma once

#include <functional>
#include <string_view>

#include "languages/Language.h"

// An image writer: a file made of the image itself rather than of array
// text. The log shows its preview; the deliver stage stores what `write`
// gives, in order.
struct ImageWriter {
  std::string_view name;
  void (*preview)(const RenderInput& input, TextLines& out);
  void (*write)(const Bytes& bytes, const ImageFacts& facts, const std::function<void(std::string_view)>& chunk);
};

extern const ImageWriter kBinaryWriter;  // the bytes as they are, gaps filled

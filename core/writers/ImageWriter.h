#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "languages/Language.h"

// An image writer: a file made of the image itself rather than of array
// text. The log shows its preview; the deliver stage stores what `write`
// gives, in order, or where it has none the preview's text itself.
struct ImageWriter {
  std::string_view name = {};
  void (*preview)(const RenderInput& input, TextLines& out) = nullptr;
  void (*write)(const RenderInput& input, const std::function<void(std::string_view)>& chunk) = nullptr;
  // Whether a file of it may be appended to another; a record file after
  // another is no record file.
  bool appends = false;
  // Whether it stores anything: a report (the memory map) is only shown.
  bool stores = true;
  // Whether it reads the ranges the inputs set (ImageFacts::data), which a
  // load keeps only when asked.
  bool readsRanges = false;
  // Whether it writes words (-word:), and how an image that does not fill
  // them is made to: the last word filled, or each run widened to whole
  // words at whole-word addresses; or it only shows them (the memory map).
  enum class Words { None, LastWord, Runs, Shown };
  Words words = Words::None;
  // Whether it reads only the runs of data, so that an image whose gaps
  // are too large to hold does (ImageFacts::segments).
  bool sparse = false;
  // The endings of the names its files go by, blank-separated, for a build
  // function that takes the writer from an output's name; empty: none.
  std::string_view extensions = {};
};

extern const ImageWriter kBinaryWriter;  // the bytes as they are, gaps filled
extern const ImageWriter kIhexWriter;    // Intel HEX records
extern const ImageWriter kSrecWriter;    // Motorola S-records
extern const ImageWriter kVmemWriter;    // Verilog $readmemh text
extern const ImageWriter kCoeWriter;     // a Xilinx coefficients file
extern const ImageWriter kMifWriter;     // an Intel memory initialization file
extern const ImageWriter kUf2Writer;     // UF2 blocks for a bootloader
extern const ImageWriter kMemoryMapWriter;  // where the data lies, as tab-separated lines
// C's object form (-obj:): not one of -write:'s, but the array's object file.
extern const ImageWriter kObjectWriter;

// The ranges a record file holds: the data the inputs set, or the whole
// image where a window fixed it.
std::vector<AddressRange> WrittenRanges(const RenderInput& input);

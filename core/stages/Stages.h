#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "image/Bytes.h"
#include "image/Checksums.h"
#include "image/ImageFacts.h"
#include "languages/Language.h"
#include "listing/TextLines.h"
#include "writers/ImageWriter.h"

// The stages after the load: render makes the listing of the image, deliver
// stores it. A command's target is one language or one image writer.
struct Target {
  const Language* language = nullptr;  // array text
  const ImageWriter* writer = nullptr;  // an image file
};

// The checksum a command writes into its image, or reports.
struct ChecksumRequest {
  const ChecksumRow* row = nullptr;
  std::string name;  // as given, lower case
  bool bigEndian = false;
  std::optional<std::uint32_t> at;     // where it is written; none: reported only
  std::optional<std::uint32_t> first;  // the first byte it covers; none: the image's
  // Written over bytes an input set: the checksum wins (it is the latest
  // input), rather than being refused.
  bool laterWins = false;
};

// Computes the checksum of the image's bytes from FIRST up to ADDRESS (or
// the image's end), gaps as the fill byte they hold, and writes it at
// ADDRESS, growing the image to hold it unless a window fixed the image.
// Sets facts.checksum; throws ConversionError where the image cannot hold
// it or the run does not suit the checksum.
void ApplyChecksum(Bytes& bytes, ImageFacts& facts, const ChecksumRequest& request);

// What render reads besides the image: the two numbers (checked), the
// array's name and declarations, and the output file an image writer needs.
struct RenderRequest {
  std::size_t indent = 0;
  std::size_t perLine = 0;
  std::string name;
  DeclarationOptions options;
  std::string outputFile;
  WordShape words;
};

// Appends the target's lines to `out` (an image writer's that stores a
// file: with the output file named).
void Render(const Target& target, const Bytes& bytes, const ImageFacts& facts, const RenderRequest& request,
            TextLines& out);

// Where a result goes.
struct Delivery {
  std::string file;  // empty: standard output, where the front end has one
  bool overwrite = false;
};

// Stores the result: array text as its lines each with CR LF, then one
// empty line, appended to the file or written over it; an image as its
// writer gives it. Array text without a file goes to `standardOutput` (when
// given). On failure the file is left as it was and InOutError is thrown.
void Deliver(const Target& target, const TextLines& lines, const Bytes& bytes, const ImageFacts& facts,
             const RenderRequest& request, const Delivery& delivery, const std::function<void(const TextLines&)>& standardOutput);

// The store of array text alone (Deliver's for a language).
void SaveOutputFile(const TextLines& lines, const std::string& fileName, bool overwrite);

/*
 * Adds a preview of ByteImage to OutputLines, then stores the image's bytes; without an output
 * name it adds a failure line and does neither.
 */
#include <string>

#include "generators/Generators.h"
#include "store/OutputStore.h"

void WriteBinFile(State& state, int spaces, int perLine, const std::string& outputName, bool overwrite) {
  TextLines& out = *state.OutputLines;
  if (outputName.empty()) {
    out.Add("Please define Output-File!");
    return;
  }
  // Negative numbers count as 0, as the cast would make them huge.
  const std::size_t indent = spaces > 0 ? static_cast<std::size_t>(spaces) : 0;
  const std::size_t per = perLine > 0 ? static_cast<std::size_t>(perLine) : 0;
  out.AddListing(Listing::Preview(state.ByteImage.View(), indent, per), state.ByteImage.size());

  const Bytes& image = state.ByteImage;
  StoreFile(outputName, overwrite, {std::string_view(reinterpret_cast<const char*>(image.data()), image.size())});
}

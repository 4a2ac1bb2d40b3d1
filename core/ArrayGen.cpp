#include <string>

#include "Convert.h"
#include "Errors.h"

namespace {

void MakeArray(State& state, int spaces, int perLine, const ArrayStyle& style) {
  const std::size_t indent = spaces > 0 ? static_cast<std::size_t>(spaces) : 0;
  const std::size_t per = perLine > 0 ? static_cast<std::size_t>(perLine) : 0;
  Listing listing = Listing::Array(style, state.ByteImage.View(), state.ArrayName, indent, per);
  // The text is made when it is shown or stored; only an absurd size, from
  // numbers no one means, is stopped here.
  EnsureResultFits(listing.TextBytes(0, listing.Count(), 2), state.ByteImage.size());
  state.OutputLines->AddListing(std::move(listing));
}

}  // namespace

void MakePasArray(State& state, int spaces, int perLine) { MakeArray(state, spaces, perLine, ArrayStyle::Pascal()); }

void MakeCArray(State& state, int spaces, int perLine) { MakeArray(state, spaces, perLine, ArrayStyle::C()); }

#include <string>

#include "generators/Declarations.h"
#include "generators/Generators.h"

namespace {

void MakeArray(State& state, int spaces, int perLine, const ArrayStyle& style) {
  const std::size_t indent = spaces > 0 ? static_cast<std::size_t>(spaces) : 0;
  const std::size_t per = perLine > 0 ? static_cast<std::size_t>(perLine) : 0;
  // The text is made when it is shown or stored.
  state.OutputLines->AddListing(Listing::Array(style, state.ByteImage.View(), state.ArrayName, indent, per),
                                state.ByteImage.size());
}

}  // namespace

// Without the declaration switches, the text is exactly the form's own.
void MakePasArray(State& state, int spaces, int perLine) {
  if (state.Declarations.Any())
    return MakeDeclaredPasArray(state, spaces, perLine, ParseDeclarationSettings(state.Declarations));
  MakeArray(state, spaces, perLine, ArrayStyle::Pascal());
}

void MakeCArray(State& state, int spaces, int perLine) {
  if (state.Declarations.Any())
    return MakeDeclaredCArray(state, spaces, perLine, ParseDeclarationSettings(state.Declarations));
  MakeArray(state, spaces, perLine, ArrayStyle::C());
}

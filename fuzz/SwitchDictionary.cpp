// Prints the switch table's texts as a libFuzzer dictionary (-dict=), so
// that fuzz_Switches tries every switch, the ones added later too.

#include <cstdio>
#include <string>

#include "records/formats/Format.h"
#include "session/SwitchTable.h"
#include "session/Catalog.h"

int main() {
  auto entry = [](std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
      if (c == '"' || c == '\\') quoted += '\\';
      quoted += c;
    }
    std::printf("%s\"\n", quoted.c_str());
  };
  for (const SwitchRow& row : Catalog::Standard().Switches()) entry(row.text);
  // The values -input: takes.
  for (const FormatRow* format : Catalog::Standard().Formats().rows) entry(format->name);
  return 0;
}

/*
 * Checks which rows the standard catalogue holds and in what order, that adding rows yields a
 * separate catalogue, and the exact words with which clashing rows are refused. The constants at
 * the top are the added rows; kOther is the one that is accepted. Refusal turns the CatalogError
 * thrown by With into text, so that the clashes can stand in one table of rows and messages.
 */
#include <gtest/gtest.h>

#include "session/Catalog.h"

namespace {

// A language whose commands would be -bin2cpp and -mhx2cpp.
const Language kCpp{.name = "cpp", .style = ArrayStyle::C, .defaultType = "unsigned char", .render = nullptr,
                    .command = "cpp", .commandWords = "C++"};
const SwitchRow kHex{.text = "-hex:", .kind = SwitchKind::Value};
const SwitchRow kFillMore{.text = "-overwrite-all", .kind = SwitchKind::Flag};
// The clash runs the other way here: the added text is the shorter one, and the existing -file:
// would be taken by it.
const SwitchRow kShort{.text = "-fil", .kind = SwitchKind::Flag};
const FormatRow kTwice{.name = "ihex"};
const FormatRow kRaw{.name = "bin"};
// Its text clashes with no other switch; it is refused because -range: already fills Field::Range.
const SwitchRow kSecondRange{.text = "-zrange:", .kind = SwitchKind::Value, .field = Field::Range};
const SwitchRow kOther{.text = "-zother", .kind = SwitchKind::Flag};
const CommandRow kAlias{.switchText = "-bin2cpp", .description = "Start bin-to-C++ conversion"};

// Returns an empty text when the rows are accepted. No expected message below is empty, so a clash
// that goes unnoticed fails its case.
std::string Refusal(const CatalogRows& rows) {
  try {
    Catalog::Standard().With(rows);
  } catch (const CatalogError& e) {
    return e.what();
  }
  return "";
}

// The program's rows stand together; its commands are each language's pair
// and the rows of their own, in the help's order.
TEST(Catalog, StandardRowsAndCommands) {
  const Catalog& catalog = Catalog::Standard();
  EXPECT_NO_THROW(catalog.Check());
  std::vector<std::string_view> commands;
  for (const CommandRow* c : catalog.Commands()) commands.push_back(c->switchText);
  EXPECT_EQ(commands, (std::vector<std::string_view>{"-bin2pas", "-mhx2pas", "-bin2c", "-mhx2c", "-mhx2bin", "-info"}));
  EXPECT_EQ(catalog.FindCommand("-bin2c")->description, "Start bin-to-C conversion");
  // The lookup ignores case but needs the whole text: -bin2, with which both -bin2pas and -bin2c
  // begin, finds nothing.
  EXPECT_EQ(catalog.FindCommand("-Mhx2Pas")->target.language, &kPascalLanguage);
  EXPECT_EQ(catalog.FindCommand("-bin2"), nullptr);
  std::vector<std::string_view> formats;
  for (const FormatRow* f : catalog.Formats().rows) formats.push_back(f->name);
  EXPECT_EQ(formats, (std::vector<std::string_view>{"mhx", "srec", "ihex", "elf", "uf2", "titxt"}));
  // A catalogue with rows added leaves the one it was made from as it was.
  const std::size_t switches = catalog.Switches().size();
  const Catalog more = catalog.With(kOther);
  EXPECT_EQ(more.Switches().size(), switches + 1);
  EXPECT_EQ(more.Switches().back().text, "-zother");
  EXPECT_EQ(catalog.Switches().size(), switches);
}

// Rows that could not be told apart are refused when the catalogue is made.
TEST(Catalog, RefusesRowsThatCannotStandTogether) {
  struct Case {
    CatalogRows rows;
    const char* refusal;
  };
  // The first two cases share one message because a language's generated command and a command row
  // of its own meet the same check.
  const Case cases[] = {
      {CatalogRows().Add(kCpp), "the switch -bin2cpp begins with -bin2c, which takes it; it needs another name"},
      {CatalogRows().Add(kAlias), "the switch -bin2cpp begins with -bin2c, which takes it; it needs another name"},
      {CatalogRows().Add(kHex), "the switch -hex: begins with -h, which is the help"},
      {CatalogRows().Add(kFillMore), "the switch -overwrite-all begins with -overwrite, which takes it; it needs another name"},
      {CatalogRows().Add(kShort), "the switch -file: begins with -fil, which takes it; it needs another name"},
      {CatalogRows().Add(kTwice), "two format rows are called ihex"},
      {CatalogRows().Add(kRaw), "the format name bin is raw bytes'"},
      {CatalogRows().Add(kSecondRange),
       "the switches -range: and -zrange: fill one field, which a message names by one switch"},
  };
  for (const Case& c : cases) EXPECT_EQ(Refusal(c.rows), c.refusal);
}

}  // namespace

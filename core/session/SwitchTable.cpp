/*
 * Keeps the command line's switches as table rows, matches arguments against them and finds the
 * switches a command would not read. MakeSwitchTable joins the fixed rows, the commands and the
 * added rows in one ordered table; ParseSwitches takes the first row whose text begins an
 * argument, so the order decides a match. ApplySwitches then carries the values into the state,
 * where a row without a function of its own leaves its text for later parsing. Applies holds the
 * rule for which command takes which row; help texts and refusal lines are built from the same
 * catalogue data, so they follow it when it changes.
 */
#include "session/SwitchTable.h"

#include <algorithm>

#include "base/Text.h"
#include "session/Catalog.h"
#include "languages/AsmTargets.h"
#include "languages/Language.h"
#include "records/formats/Format.h"
#include "writers/ImageWriter.h"

namespace {


// Declared ahead because the groups below need them, while DeclarationHeading itself walks kAdded,
// which can stand only after the rows.
std::string RecordHeading(const Catalog& catalog);
std::string DeclarationHeading(const Catalog& catalog);
const SwitchGroup kRecords{RecordHeading};
const SwitchGroup kDeclarations{DeclarationHeading};
const SwitchGroup kOthers{[](const Catalog&) { return std::string(); }};
// A group is recognised by its address, not by its heading, so rows must share these pointers; a
// second SwitchGroup with the same heading would count as another group.
const SwitchGroup* const kRecordGroup = &kRecords;
const SwitchGroup* const kDeclarationGroup = &kDeclarations;
const SwitchGroup* const kNoHeading = &kOthers;

std::string InputHelp(const Catalog& catalog) {
  std::vector<std::string> names;
  for (const FormatRow* row : catalog.Formats().rows) names.emplace_back(row->helpText);
  // Raw bytes have no row among the formats, so the name is added by hand, last, where its note on
  // @ADDRESS ends the sentence.
  names.emplace_back("bin (raw bytes); @ADDRESS moves it");
  return JoinedWords(names, " or ");
}

bool StoresAFile(const CommandRow& c) { return c.Stores(); }
bool WritesAnImage(const CommandRow& c) { return c.WritesImage(); }

// " (C only)" where only some languages take the declaration, naming
// them as their commands' help lines do; nothing where all take it.
std::string OnlyFor(const Catalog& catalog, unsigned declaration) {
  // A language counts as a taker only if it has every bit of `declaration`; with 0 each language
  // passes and the result is empty.
  std::vector<std::string> takers;
  for (const Language* language : catalog.Languages())
    if ((language->takes & declaration) == declaration) takers.emplace_back(language->commandWords);
  // DeclarationHeading reads the empty text as "not restricted", so it must stay empty here.
  if (takers.size() == catalog.Languages().size()) return {};
  // DeclarationHeading cuts the words out of this text by position: two characters in front, one
  // behind. Change the brackets here and the cut there together.
  return " (" + JoinedWords(takers, " and ") + " only)";
}

std::string LiteralHelp(const Catalog& catalog) {
  return "C string-literal pieces, compiled far faster" + OnlyFor(catalog, kLiteral);
}

std::string AsmHelp(const Catalog& catalog) {
  std::vector<std::string> names;
  for (const AsmTarget& target : AsmTargets()) names.emplace_back(target.name);
  return "GNU assembler source for " + JoinedWords(names, " or ") + OnlyFor(catalog, kAsm);
}

std::string ObjectHelp(const Catalog& catalog) {
  std::vector<std::string> names;
  for (const ObjectTarget& target : ObjectTargets()) names.emplace_back(target.name);
  // Not a row of ObjectTargets, so it is added to the names by hand.
  names.emplace_back("like:FILE");
  return "Object file for " + JoinedWords(names, " or ") + OnlyFor(catalog, kObject);
}

std::string WriteHelp(const Catalog& catalog) {
  std::vector<std::string> names;
  for (const ImageWriter* writer : catalog.Writers()) names.emplace_back(writer->name);
  return "The image as " + JoinedWords(names, " or ") + " (default: bin)";
}

// The program's own rows before the commands, and the one after them.
const SwitchRow kBefore[] = {
    {"-h", SwitchKind::Help, "", "This help menu"},
    {"-spaces:", SwitchKind::Value, "###", "Insert spaces at the beginning of each line",
     [](State& s, const std::string& v) { s.Settings.Spaces = v; }},
    {.text = "-values:",
     .kind = SwitchKind::Value,
     .placeholder = "###",
     .description = "Number of values per line within the array",
     .apply = [](State& s, const std::string& v) { s.Settings.ValuesPerLine = v; },
     .field = Field::Values},
    {.text = "-file:",
     .kind = SwitchKind::Value,
     .placeholder = "filename",
     .description = "Input File",
     .apply = [](State& s, const std::string& v) { s.Settings.InputFile = v; },
     .field = Field::InputFile},
    {"-out:", SwitchKind::Value, "filename", "Output File (optional)",
     [](State& s, const std::string& v) { s.Settings.OutputFile = v; }, false, 0, nullptr, nullptr, nullptr, false,
     StoresAFile},
    {.text = "-overwrite",
     .kind = SwitchKind::Flag,
     .description = "Overwrites existing outfile (default:append)",
     .apply = [](State& s, const std::string&) { s.OverwriteFlag = true; },
     .appliesTo = StoresAFile,
     .field = Field::Overwrite},
    {"-array:", SwitchKind::Value, "name", "Defines the name of the array",
     [](State& s, const std::string& v) { s.ArrayName = v; }},
};
// Kept apart from kBefore because the commands that are not added ones go between the two.
const SwitchRow kClose{"-close", SwitchKind::Close, "", "Close the program when finished"};

}  // namespace

// Added to the program's own table; tried after it, and none begins with a text
// of it (nor any of it with one of these).
const SwitchRow kInputSwitch{.text = "-input:",
                             .kind = SwitchKind::Value,
                             .placeholder = "format",
                             .records = true,
                             .group = kRecordGroup,
                             .makeDescription = InputHelp,
                             .field = Field::Input};
// Like the other rows here without an `apply`, it only leaves its text in state.Switches, under
// the row's own text; what the text means is settled when the request is parsed.
const SwitchRow kVerifySwitch{.text = "-verify",
                              .kind = SwitchKind::Flag,
                              .description = "Check each record's length and checksum",
                              .records = true,
                              .group = kRecordGroup,
                              .buildKeyword = 2,
                              .field = Field::Verify};
const SwitchRow kFillSwitch{.text = "-fill:",
                            .kind = SwitchKind::Value,
                            .placeholder = "###",
                            .description = "Byte for the gaps between records (default:255)",
                            .records = true,
                            .group = kRecordGroup,
                            .buildKeyword = 6};
const SwitchRow kRangeSwitch{.text = "-range:",
                             .kind = SwitchKind::Value,
                             .placeholder = "a,b",
                             .description = "Image of exactly the addresses a to b",
                             .records = true,
                             .group = kRecordGroup,
                             .buildKeyword = 7,
                             .field = Field::Range};
// `repeats` (the last value) makes ApplySwitches add each one given instead of setting a single
// text, so several inputs can be merged.
const SwitchRow kMergeSwitch{"-merge:", SwitchKind::Value, "f,name", "One more input FORMAT[@ADDRESS],NAME after -file:'s",
     nullptr, true, 0, kRecordGroup, nullptr, nullptr, true};
const SwitchRow kOverlapSwitch{.text = "-overlap:",
                               .kind = SwitchKind::Value,
                               .placeholder = "later",
                               .description = "Where inputs (or -crc:) set different bytes, the later wins",
                               .records = true,
                               .group = kRecordGroup,
                               .field = Field::Overlap};
const SwitchRow kChecksumSwitch{.text = "-crc:",
                                .kind = SwitchKind::Value,
                                .placeholder = "alg",
                                .description = "Checksum ALG[@ADDRESS][,FIRST], written at ADDRESS",
                                .records = true,
                                .group = kRecordGroup,
                                .buildKeyword = 8,
                                .field = Field::Checksum};
// Two conditions at once: the command must read records and must also pass WritesAnImage. The
// fixed description is empty because HelpLine takes WriteHelp's text instead.
const SwitchRow kWriteSwitch{"-write:", SwitchKind::Value, "format", "", nullptr, true, 0, kRecordGroup, WriteHelp,
     nullptr, false, WritesAnImage};
// Has no `records`, `declaration` or `appliesTo`, so Applies accepts it for any command and it
// cannot appear in a refusal line. It is also the first kNoHeading row of kAdded, which is where
// MakeSwitchTable puts the added commands.
const SwitchRow kWordSwitch{.text = "-word:",
                            .kind = SwitchKind::Value,
                            .placeholder = "bits",
                            .description = "Words of 16, 32 or 64 bits (then ,le or ,be) for arrays and vmem, coe, mif",
                            .group = kNoHeading,
                            .buildKeyword = 9,
                            .field = Field::Word};
const SwitchRow kPadSwitch{.text = "-pad:",
                           .kind = SwitchKind::Value,
                           .placeholder = "###",
                           .description = "Widen each run of data to ###-byte boundaries, a power of two",
                           .records = true,
                           .group = kRecordGroup,
                           .buildKeyword = 10,
                           .field = Field::Pad};
// Repeats as -merge: does: the image steps run each one in the order given, so a later one must
// not replace an earlier one.
const SwitchRow kPutSwitch{.text = "-put:",
                           .kind = SwitchKind::Value,
                           .placeholder = "what@a",
                           .description = "Write u8=, u16=, u32=, u64=, length or text= at ADDRESS",
                           .records = true,
                           .group = kRecordGroup,
                           .repeats = true,
                           .field = Field::Put};
const SwitchRow kSwapSwitch{.text = "-swap:",
                            .kind = SwitchKind::Value,
                            .placeholder = "#",
                            .description = "Swap the bytes within each group of 2, 4 or 8 as written",
                            .records = true,
                            .group = kRecordGroup,
                            .buildKeyword = 11,
                            .field = Field::Swap};
const SwitchRow kFamilySwitch{.text = "-family:",
                              .kind = SwitchKind::Value,
                              .placeholder = "name",
                              .description = "UF2 family NAME or 0xID (,anywhere: any start address)",
                              .records = true,
                              .group = kRecordGroup,
                              .buildKeyword = 12,
                              .field = Field::Family};
const SwitchRow kKeepSwitch{.text = "-keep:",
                            .kind = SwitchKind::Value,
                            .placeholder = "names",
                            .description = "Of an ELF input only these sections (* and ? match)",
                            .records = true,
                            .group = kRecordGroup,
                            .buildKeyword = 13,
                            .field = Field::Keep};
const SwitchRow kDropSwitch{.text = "-drop:",
                            .kind = SwitchKind::Value,
                            .placeholder = "names",
                            .description = "Of an ELF input not these sections (* and ? match)",
                            .records = true,
                            .group = kRecordGroup,
                            .buildKeyword = 14,
                            .field = Field::Drop};
// The `declaration` bit does double duty: Applies checks it against the command's language, and
// OnlyFor uses it to name the languages that take it.
const SwitchRow kLiteralSwitch{.text = "-literal",
                               .kind = SwitchKind::Flag,
                               .declaration = kLiteral,
                               .group = kDeclarationGroup,
                               .makeDescription = LiteralHelp,
                               .field = Field::Literal};
const SwitchRow kAsmSwitch{.text = "-asm:",
                           .kind = SwitchKind::Value,
                           .placeholder = "target",
                           .declaration = kAsm,
                           .group = kDeclarationGroup,
                           .makeDescription = AsmHelp,
                           .field = Field::Asm};
const SwitchRow kObjectSwitch{.text = "-obj:",
                              .kind = SwitchKind::Value,
                              .placeholder = "target",
                              .declaration = kObject,
                              .group = kDeclarationGroup,
                              .makeDescription = ObjectHelp,
                              .field = Field::Object};
const SwitchRow kStaticSwitch{.text = "-static",
                              .kind = SwitchKind::Flag,
                              .description = "Static storage: the array stays within its file",
                              .declaration = kStatic,
                              .group = kDeclarationGroup,
                              .buildKeyword = 1,
                              .field = Field::Static};
const SwitchRow kAlignSwitch{.text = "-align:",
                             .kind = SwitchKind::Value,
                             .placeholder = "###",
                             .description = "Align the array to ### bytes, a power of two",
                             .declaration = kAlign,
                             .group = kDeclarationGroup,
                             .buildKeyword = 3};
const SwitchRow kSectionSwitch{.text = "-section:",
                               .kind = SwitchKind::Value,
                               .placeholder = "name",
                               .description = "Place the array in that linker section",
                               .declaration = kSection,
                               .group = kDeclarationGroup,
                               .buildKeyword = 4,
                               .field = Field::Section};
const SwitchRow kTypeSwitch{.text = "-type:",
                            .kind = SwitchKind::Value,
                            .placeholder = "name",
                            .description = "Element type (default: unsigned char, byte)",
                            .declaration = kType,
                            .group = kDeclarationGroup,
                            .buildKeyword = 5,
                            .field = Field::Type};
const SwitchRow kLengthSwitch{"-length", SwitchKind::Flag, "", "A constant Name_length with the element count", nullptr,
     false, kLength, kDeclarationGroup};
// Both a record and a declaration switch, so it needs a source that reads records and a language
// that takes kAddress; either one missing refuses it.
const SwitchRow kAddressSwitch{"-address", SwitchKind::Flag, "", "A constant Name_address with the first address (Mhx)",
     nullptr, true, kAddress, kDeclarationGroup};
// Does not collide with "-h" in the prefix match, since its second character is a dash.
const SwitchRow kLongHelpSwitch{"--help", SwitchKind::LongHelp, "", "This help menu with the added switches", nullptr, false, 0,
     kNoHeading};
const SwitchRow kVersionSwitch{"--version", SwitchKind::Version, "", "The program's version", nullptr, false, 0, kNoHeading};
const SwitchRow kListSwitch{.text = "--list",
                            .kind = SwitchKind::List,
                            .description = "Every format, language, writer, checksum, switch and command, a line each",
                            .group = kNoHeading};

namespace {

// A row is parsed only if it is listed here or handed in as `extra`. The order is the table's
// order, and DeclarationHeading names a span by its first and last restricted row, so keep the
// rows that only some languages take next to each other.
const SwitchRow* const kAdded[] = {&kInputSwitch, &kVerifySwitch, &kFillSwitch, &kRangeSwitch, &kMergeSwitch,
    &kOverlapSwitch, &kChecksumSwitch, &kWriteSwitch, &kPadSwitch, &kPutSwitch, &kSwapSwitch, &kFamilySwitch, &kKeepSwitch, &kDropSwitch, &kLiteralSwitch, &kAsmSwitch, &kObjectSwitch, &kStaticSwitch, &kAlignSwitch, &kSectionSwitch, &kTypeSwitch, &kLengthSwitch, &kAddressSwitch, &kWordSwitch, &kLongHelpSwitch, &kVersionSwitch, &kListSwitch};

// The cast matters where char is signed: a byte such as 0xC3 would be -61 there, pass as <= 32 and
// be trimmed off a name that is not ASCII.
bool IsBlankOrControl(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u <= 32;
}

// Moves both ends inwards and leaves blanks inside alone: " a b " ends with begin 1 and end 4,
// which gives "a b". For a text of blanks begin meets end, and the result is empty.
std::string Trim(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

// The commands the row applies to, as the line on a switch that does not
// apply names them.
std::string ForWhom(const Catalog& catalog, const SwitchRow& row) {
  std::vector<std::string> names;
  // Each flag starts true and falls at the first command where "applies" and the property differ.
  // One that survives means the two sets of commands are equal, not merely that one contains the
  // other.
  bool allRecords = true, allArrays = true, allStoring = true;
  for (const CommandRow* c : catalog.Commands()) {
    const bool applies = Applies(row, *c);
    if (applies) names.emplace_back(c->switchText);
    if (applies != c->source->readsRecords) allRecords = false;
    if (applies != c->WritesArray()) allArrays = false;
    if (applies != c->Stores()) allStoring = false;
  }
  // More than one flag can survive, for instance if the catalogue's array commands were also its
  // record commands; the first phrase in this order then wins.
  if (allRecords) return "the Mhx commands";
  if (allArrays) return "the array commands";
  if (allStoring) return "the commands that store a file";
  // No phrase fits exactly, so the commands are named one by one.
  return JoinedWords(names, " and ");
}

// "Record input of -mhx2pas, -mhx2c and -mhx2bin:"
std::string RecordHeading(const Catalog& catalog) {
  std::vector<std::string> names;
  // Added commands are left out, so the heading names just the program's own record commands even
  // when others read records too.
  for (const CommandRow* c : catalog.Commands())
    if (c->source->readsRecords && !c->added) names.emplace_back(c->switchText);
  return "Record input of " + JoinedWords(names, " and ") + ":";
}

// "... (C only: -literal to -section:):", the first and the last of the
// group that only some languages take.
std::string DeclarationHeading(const Catalog& catalog) {
  // Collects the texts of the restricted rows in kAdded's order; only the first and the last of
  // them are shown.
  std::vector<std::string> some;
  std::string only;
  for (const SwitchRow* row : kAdded) {
    if (row->group != kDeclarationGroup) continue;
    const std::string note = OnlyFor(catalog, row->declaration);
    if (note.empty()) continue;
    some.emplace_back(row->text);
    // Drops " (" and ")": " (C only)" has 9 characters, so substr(2, 6) leaves "C only". The first
    // restricted row's note speaks for the whole span, which is right as long as the others have
    // the same takers.
    if (only.empty()) only = note.substr(2, note.size() - 3);
  }
  std::string heading = "Declarations of the array commands";
  if (!some.empty()) heading += " (" + only + ": " + some.front() + " to " + some.back() + ")";
  return heading + ":";
}

}  // namespace

// A view of a static array: it stays valid, and the pointers lead to the rows defined above, not
// to a table's copies.
std::span<const SwitchRow* const> AddedSwitches() { return kAdded; }

// The order is kBefore, the own commands, -close, the added rows with the added commands set in
// before -word:, then `extra`. Since the first prefix match wins, an `extra` row whose text begins
// with an earlier row's text would not be reached.
std::vector<SwitchRow> MakeSwitchTable(std::span<const CommandRow* const> commands,
                                       std::span<const SwitchRow* const> extra) {
  std::vector<SwitchRow> table(std::begin(kBefore), std::end(kBefore));
  std::vector<SwitchRow> added;
  for (const CommandRow* c : commands) {
    SwitchRow row{c->switchText, SwitchKind::Command, "", c->description};
    // Only the pointer is kept, and ParseSwitches hands it on as SelectedCommand, so the
    // CommandRow must outlive the table.
    row.command = c;
    if (c->added) {
      row.group = kNoHeading;
      added.push_back(row);
    } else {
      table.push_back(row);
    }
  }
  table.push_back(kClose);
  // The rows are copied, so a table row's address differs from that of its constant; look-ups
  // therefore compare `text`. The group pointer survives the copy.
  for (const SwitchRow* row : kAdded) table.push_back(*row);
  // The added commands with --help and --version, before them.
  auto others = std::find_if(table.begin(), table.end(), [](const SwitchRow& r) { return r.group == kNoHeading; });
  // If no row had this group, the iterator would be the end and the commands would simply follow.
  // The commands wait in a vector of their own because the place is known only once kAdded's rows
  // are in.
  table.insert(others, added.begin(), added.end());
  for (const SwitchRow* row : extra) table.push_back(*row);
  return table;
}

std::string SwitchRow::HelpLine(const Catalog& catalog) const {
  std::string line = std::string(text) + std::string(placeholder);
  // Pads to column 15 but leaves at least one space: "-h" grows from 2 to 15 characters,
  // "-file:filename" from 14 to 15, and a text of 16 would get 17.
  line.resize(std::max<std::size_t>(line.size() + 1, 15), ' ');
  return line + "=> " + (makeDescription ? makeDescription(catalog) : std::string(description));
}

// Searches from the end, so the last of several wins: "-fill:0 -fill:1" gives "1". Null means not
// given, while a flag that was given yields a pointer to an empty string. The pointer leads into
// `given` and lasts only as long as that list is unchanged.
const std::string* SwitchResult::Value(std::string_view switchText) const {
  for (auto it = given.rbegin(); it != given.rend(); ++it)
    if (it->first->text == switchText) return &it->second;
  return nullptr;
}

// Reads the arguments without touching the state and reports mistakes in the result instead of
// throwing. The entries in `given` point at the catalogue's rows, so the catalogue must outlive
// the result.
SwitchResult ParseSwitches(const Catalog& catalog, const std::vector<std::string>& args) {
  SwitchResult r;
  const std::vector<SwitchRow>& table = catalog.Switches();
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Skipped before NoArguments is cleared, so a call with nothing but empty arguments still
    // counts as one without any.
    if (arg.empty()) continue;
    r.NoArguments = false;
    // Lowered for the match only, so the rows' texts must be in lower case. The value is cut from
    // `arg` itself: "-FILE:My.bin" matches "-file:" and yields "My.bin".
    const std::string lower = LowerAscii(arg);
    const SwitchRow* match = nullptr;
    for (const SwitchRow& s : table)
      if (lower.starts_with(s.text)) {
        match = &s;
        break;
      }
    if (!match) {
      // One unknown argument is enough to show the help: Session looks at Help before the selected
      // command, which then does not run.
      r.Help = true;
      r.WrongParameters.push_back(arg);
      // Catches a value typed after a blank: "-file" followed by "in.bin" gives the hint
      // "-file:in.bin". Only the first such case is kept. The index does not move on, so "in.bin"
      // is still read as an argument of its own in the next round.
      if (!r.ColonForm && i + 1 < args.size() && !args[i + 1].empty())
        for (const SwitchRow& s : table)
          if (s.kind == SwitchKind::Value && s.text.ends_with(':') && lower + ':' == s.text) {
            r.ColonForm = arg + ':' + args[i + 1];
            break;
          }
      continue;
    }
    switch (match->kind) {
      case SwitchKind::Help: r.Help = true; break;
      // An empty value still counts as given: "-out:" alone adds an entry with an empty text.
      case SwitchKind::Value: r.given.emplace_back(match, Trim(std::string_view(arg).substr(match->text.size()))); break;
      case SwitchKind::Flag: r.given.emplace_back(match, std::string()); break;
      // With several commands the last one is kept.
      case SwitchKind::Command: r.SelectedCommand = match->command; break;
      case SwitchKind::Close: r.Close = true; break;
      case SwitchKind::LongHelp: r.LongHelp = true; break;
      case SwitchKind::Version: r.Version = true; break;
      case SwitchKind::List: r.List = true; break;
    }
  }
  return r;
}

// Runs in the order given, so a later value for the same setting replaces the earlier one. Session
// calls it after the front end's fields are read, which lets the command line override them.
void ApplySwitches(const SwitchResult& switches, State& state) {
  for (const auto& [row, value] : switches.given) {
    if (row->apply)
      row->apply(state, value);
    else if (row->repeats)
      state.Switches.Add(row->text, value);
    else
      state.Switches.Set(row->text, value);
  }
}

// The conditions a row sets must hold together; a row that sets none applies to any command.
bool Applies(const SwitchRow& row, const CommandRow& command) {
  if (row.appliesTo && !row.appliesTo(command)) return false;
  if (row.records && !command.source->readsRecords) return false;
  if (row.declaration) {
    // A command without a language writes no array, so it refuses each declaration switch. With
    // one, the language must have every bit the row asks for.
    const Language* language = command.target.language;
    if (!language || (language->takes & row.declaration) != row.declaration) return false;
  }
  return true;
}

namespace {

// Shared by the two forms below, which differ only in how they tell that a row was given. Rows
// without a condition are passed over early, as Applies would accept them anyway. The names come
// out in the table's order, not in the order typed.
template <typename Given>
std::optional<std::string> NotApplying(const Catalog& catalog, const Given& isGiven, const CommandRow& command) {
  std::vector<const SwitchRow*> given;
  for (const SwitchRow& row : catalog.Switches())
    if ((row.records || row.declaration || row.appliesTo) && isGiven(row) && !Applies(row, command))
      given.push_back(&row);
  if (given.empty()) return std::nullopt;
  std::vector<std::string> names;
  bool oneGroup = true;
  // Safe to index, since an empty list has returned above. The other rows are measured against
  // this one's phrase.
  const std::string first = ForWhom(catalog, *given[0]);
  for (const SwitchRow* row : given) {
    names.emplace_back(row->text);
    oneGroup = oneGroup && ForWhom(catalog, *row) == first;
  }
  const bool one = given.size() == 1;
  // For example, -fill: and -range: given to a -bin2c whose source reads no records say "-fill:
  // and -range: do not apply to -bin2c: they are for the Mhx commands".
  std::string line = JoinedWords(names, " and ") + (one ? " does" : " do") + " not apply to " + std::string(command.switchText);
  // Rows meant for different commands have no common phrase, so the line then ends at the
  // command's name.
  if (oneGroup) line += std::string(": ") + (one ? "it is" : "they are") + " for " + first;
  return line;
}

}  // namespace

// For the switches of this command line. Presence is what counts, so a flag or an empty value is
// found as well; Session throws the line before the command starts.
std::optional<std::string> SwitchesNotApplying(const Catalog& catalog, const SwitchResult& switches,
                                               const CommandRow& command) {
  return NotApplying(catalog, [&switches](const SwitchRow& row) { return switches.Value(row.text) != nullptr; }, command);
}

// For the texts kept in a state, whichever way they came there. No line means that the command
// reads each conditional switch among them.
std::optional<std::string> SwitchesNotApplying(const Catalog& catalog, const SwitchTexts& switches,
                                               const CommandRow& command) {
  // (The few texts given, each compared, rather than a look-up for every row.)
  const std::vector<std::string_view> given = switches.Texts();
  // Nothing kept, nothing to refuse: returns before the catalogue's table is walked.
  if (given.empty()) return std::nullopt;
  return NotApplying(
      catalog, [&given](const SwitchRow& row) { return std::find(given.begin(), given.end(), row.text) != given.end(); },
      command);
}

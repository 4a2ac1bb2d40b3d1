#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/Said.h"
#include <utility>
#include <vector>

#include "session/CommandTable.h"
#include "state/State.h"

class Catalog;

// What a switch is.
enum class SwitchKind {
  Help,      // -h: the help text
  Value,     // the rest of the argument is its value
  Flag,      // no value; the rest of the argument is ignored
  Command,   // selects its command
  Close,     // -close
  LongHelp,  // --help
  Version,   // --version
  List,      // --list
};

// A group of the long help: the heading above its rows (none where it
// gives an empty text).
struct SwitchGroup {
  std::string (*heading)(const Catalog& catalog);
};

// One row of the switch table. Row order is behaviour: an argument matches
// the first row whose text it begins with, lower-cased.
struct SwitchRow {
  std::string_view text = {};
  SwitchKind kind = SwitchKind::Flag;
  // Its help line: the text and the placeholder of its value in a column
  // of 15, "=> ", then the description.
  std::string_view placeholder = {};
  std::string_view description = {};
  // Where a Value or Flag goes: a field of the state; null: kept under the
  // switch's text (State::Switches) for the command to read.
  void (*apply)(State& state, const std::string& value) = nullptr;
  // The commands it applies to, for the switches added to the program's own
  // table: those whose source reads records, and/or those whose language
  // takes this declaration (Language::takes). Neither: all.
  bool records = false;
  unsigned declaration = 0;
  // Its group in the long help; null: one of the lines -h shows.
  const SwitchGroup* group = nullptr;
  // A description made from other rows (-input:'s names the formats).
  std::string (*makeDescription)(const Catalog& catalog) = nullptr;
  const CommandRow* command = nullptr;  // for SwitchKind::Command
  // Given again, it adds a value rather than replacing it (-merge:).
  bool repeats = false;
  // The commands it applies to where `records` and `declaration` do not
  // say it all (-write:, -out:); null: those two say it.
  bool (*appliesTo)(const CommandRow& command) = nullptr;
  // The build functions take it as a keyword of its own (-fill: as FILL)
  // and pass it on as given, in the order of these numbers; 0: not.
  unsigned buildKeyword = 0;
  // The field of the request its value fills, where the layers below name
  // it in a message (Said): the session puts this row's text there.
  std::optional<Field> field = std::nullopt;

  std::string HelpLine(const Catalog& catalog) const;
};

// The added switches, for the code that reads them.
extern const SwitchRow kInputSwitch, kVerifySwitch, kFillSwitch, kRangeSwitch, kMergeSwitch, kOverlapSwitch,
    kChecksumSwitch, kWriteSwitch, kWordSwitch, kPadSwitch, kPutSwitch, kSwapSwitch, kFamilySwitch, kKeepSwitch, kDropSwitch;
extern const SwitchRow kLiteralSwitch, kAsmSwitch, kStaticSwitch, kAlignSwitch, kSectionSwitch, kTypeSwitch, kLengthSwitch,
    kAddressSwitch, kObjectSwitch;
extern const SwitchRow kLongHelpSwitch, kVersionSwitch, kListSwitch;

// The program's own switches that the table adds after -close, in order.
std::span<const SwitchRow* const> AddedSwitches();

// The switch table of these commands and extra rows: the program's own
// rows (-h first, the commands between -array: and -close), then the added
// ones, the added commands and the extra rows (a build's own, or a test's)
// among them.
std::vector<SwitchRow> MakeSwitchTable(std::span<const CommandRow* const> commands,
                                       std::span<const SwitchRow* const> extra);

// What the command-line switches ask for, after all of them are examined.
struct SwitchResult {
  // The Value and Flag switches as given, in order, values trimmed.
  std::vector<std::pair<const SwitchRow*, std::string>> given;
  const CommandRow* SelectedCommand = nullptr;
  bool Help = false;
  bool Close = false;
  bool LongHelp = false;
  bool Version = false;
  bool List = false;
  // Arguments that matched no switch, as typed (each also requests help).
  std::vector<std::string> WrongParameters;
  // No argument but empty ones: the programs then start as without any.
  bool NoArguments = true;
  // A switch given as GNU tools take it, its value as the next argument
  // (`-file boot.bin`): the form it takes, for a console's hint.
  std::optional<std::string> ColonForm;

  // The last value given for the switch; null when it was not given.
  const std::string* Value(std::string_view switchText) const;
};

// Examines every argument by the switch table; an empty argument ("" on a
// command line) is no argument. Values are the rest of the argument as
// typed, trimmed of blanks and control characters. Of two switches that set
// the same thing the later wins.
SwitchResult ParseSwitches(const Catalog& catalog, const std::vector<std::string>& args);

// Puts the switches' values into the state: its settings, ArrayName,
// OverwriteFlag and the switch texts.
void ApplySwitches(const SwitchResult& switches, State& state);

// Whether an added switch applies to the command.
bool Applies(const SwitchRow& row, const CommandRow& command);

// One line naming the switches given that the command does not read, such
// as -fill: with -bin2c; nothing when all apply. The programs then run
// nothing.
std::optional<std::string> SwitchesNotApplying(const Catalog& catalog, const SwitchResult& switches,
                                               const CommandRow& command);
// The same of the switches a state keeps for its commands (the fields and
// the Overwrite box, which every command reads, are not among them): a
// window's buttons run nothing either then.
std::optional<std::string> SwitchesNotApplying(const Catalog& catalog, const SwitchTexts& switches,
                                               const CommandRow& command);

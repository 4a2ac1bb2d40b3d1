/*
 * Writes a catalogue's names as the text of a CMake file, one set() line a list, the items joined
 * by the semicolons that part a CMake list. Most lists keep the catalogue's order; the languages
 * are sorted by name and the switch options by their buildKeyword. Names go in unescaped, so a
 * row's name must hold no semicolon or quotation mark.
 */
#include "session/BuildLists.h"

#include <algorithm>
#include <vector>

namespace {

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ";") + item;
  return text;
}

// "name:.ext" for each ending of each row.
template <typename Rows, typename Name, typename Extensions>
std::vector<std::string> Endings(const Rows& rows, Name name, Extensions extensions) {
  std::vector<std::string> pairs;
  for (const auto* row : rows) {
    std::string_view list = extensions(row);
    while (!list.empty()) {
      // One blank parts two endings: ".a .b" of a row x gives x:.a and x:.b. Two blanks in a row
      // would give a pair with an empty ending.
      const std::size_t blank = list.find(' ');
      pairs.push_back(std::string(name(row)).append(":").append(list.substr(0, blank)));
      // The last ending needs the test: npos + 1 is 0, and substr(0) would give the same list
      // again without end.
      list = blank == std::string_view::npos ? std::string_view() : list.substr(blank + 1);
    }
  }
  return pairs;
}

// KEYWORD:kind:for of a switch the functions take as a keyword: for the
// record commands (records), C alone (C), both languages' arrays (arrays)
// or every command (all).
std::string SwitchOption(const Catalog& catalog, const SwitchRow& row) {
  // The text without its dashes and colons, in capitals: -array: becomes ARRAY.
  std::string keyword;
  for (char c : row.text)
    if (c != '-' && c != ':') keyword += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  std::string whom = "all";
  // Asked first, so a row with both records and declaration set goes to the record commands.
  if (row.records) {
    whom = "records";
  } else if (row.declaration) {
    // One language that shares no bit with the row's declaration is enough to make it C's alone.
    bool every = true;
    for (const Language* language : catalog.Languages()) every = every && (language->takes & row.declaration);
    whom = every ? "arrays" : "C";
  }
  // Every kind other than Flag is written as one that takes a value.
  return keyword + (row.kind == SwitchKind::Flag ? ":flag:" : ":value:") + whom;
}

}  // namespace

std::string BuildFunctionLists(const Catalog& catalog) {
  std::vector<std::string> inputs, writers, languages, forms, checksums, options;
  // Raw bytes first, as the functions' messages name them.
  inputs.emplace_back("bin");
  // Catalog::Check refuses a format called bin, so the entry above is not doubled.
  for (const FormatRow* row : catalog.Formats().rows) inputs.emplace_back(row->name);
  for (const ImageWriter* writer : catalog.Writers()) writers.emplace_back(writer->name);
  for (const Language* language : catalog.Languages()) {
    std::string name(language->name);
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    languages.push_back(name);
    for (const LanguageForm& form : language->forms) forms.emplace_back(form.name);
  }
  // Sorted after the loop, so the forms keep the order in which the catalogue has their languages.
  std::sort(languages.begin(), languages.end());
  for (const ChecksumRow* row : catalog.Checksums()) checksums.emplace_back(row->name);
  std::vector<const SwitchRow*> keywords;
  // A buildKeyword of zero keeps a switch out of the list; for the others it is their place in it.
  for (const SwitchRow& row : catalog.Switches())
    if (row.buildKeyword) keywords.push_back(&row);
  // Stable, so rows with the same buildKeyword stay in the switch table's order.
  std::stable_sort(keywords.begin(), keywords.end(),
                   [](const SwitchRow* a, const SwitchRow* b) { return a->buildKeyword < b->buildKeyword; });
  for (const SwitchRow* row : keywords) options.push_back(SwitchOption(catalog, *row));
  const auto inputEndings = Endings(catalog.Formats().rows, [](const FormatRow* r) { return r->name; },
                                    [](const FormatRow* r) { return r->extensions; });
  const auto writerEndings = Endings(catalog.Writers(), [](const ImageWriter* w) { return w->name; },
                                     [](const ImageWriter* w) { return w->extensions; });
  return "# Made from Tabulatrix's catalogue when it was built; not to be edited.\n"
         "set(_TABULATRIX_INPUTS \"" + Joined(inputs) + "\")\n"
         "set(_TABULATRIX_INPUT_ENDINGS \"" + Joined(inputEndings) + "\")\n"
         "set(_TABULATRIX_WRITERS \"" + Joined(writers) + "\")\n"
         "set(_TABULATRIX_WRITER_ENDINGS \"" + Joined(writerEndings) + "\")\n"
         "set(_TABULATRIX_LANGUAGES \"" + Joined(languages) + "\")\n"
         "set(_TABULATRIX_FORMS \"" + Joined(forms) + "\")\n"
         "set(_TABULATRIX_CHECKSUMS \"" + Joined(checksums) + "\")\n"
         "set(_TABULATRIX_SWITCH_OPTIONS \"" + Joined(options) + "\")\n";
}

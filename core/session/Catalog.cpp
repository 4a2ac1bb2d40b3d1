/*
 * Builds the catalogue from rows of each kind and answers look-ups in it. The constructor works in
 * a fixed order: texts, the languages' command rows made of them, the list of all commands, then
 * the switch table made from that list, and last the check, which reads the table. Later stages
 * point into earlier ones, so the vectors pointed into must not regrow once filled. The look-ups
 * are plain searches from the front.
 */
#include "session/Catalog.h"

#include <algorithm>

#include "base/Text.h"
#include "loaders/Loaders.h"

// Copies the pointers, not the rows, which must therefore outlive the catalogue. `more` must be
// another object than this one: a vector cannot insert a range of its own.
CatalogRows& CatalogRows::Add(const CatalogRows& more) {
  formats.insert(formats.end(), more.formats.begin(), more.formats.end());
  languages.insert(languages.end(), more.languages.begin(), more.languages.end());
  writers.insert(writers.end(), more.writers.begin(), more.writers.end());
  checksums.insert(checksums.end(), more.checksums.begin(), more.checksums.end());
  commands.insert(commands.end(), more.commands.begin(), more.commands.end());
  switches.insert(switches.end(), more.switches.begin(), more.switches.end());
  return *this;
}

const Catalog& Catalog::Standard() {
  // Made at the first call and shared by all later ones; the language sees to it that this happens
  // once even with several threads.
  static const Catalog catalog(
      [] {
        CatalogRows rows;
        // Room to spare regrowth, not a limit: a seventeenth row still fits.
        rows.formats.reserve(16);
        rows.writers.reserve(16);
        rows.checksums.reserve(16);
        StandardRows(rows);
        return rows;
      }(),
      Checked::No);
  return catalog;
}

Catalog::Catalog(CatalogRows rows) : Catalog(std::move(rows), Checked::Yes) {}

Catalog::Catalog(CatalogRows rows, Checked checked) : rows_(std::move(rows)) {
  // -bin2X and -mhx2X of each language, in its order.
  constexpr const Source* kSources[] = {&kBinarySource, &kRecordSource};
  // Two texts for each command and two commands for each language: three languages need room for
  // 12 texts and 6 rows. It is the most that can be needed, as languages without a command use
  // none. Were texts_ to regrow, the reference `text` would dangle as soon as `words` is added.
  texts_.reserve(2 * std::size(kSources) * rows_.languages.size());
  made_.reserve(std::size(kSources) * rows_.languages.size());
  for (const Language* language : rows_.languages) {
    // Such a language gets no commands but still stands in Languages().
    if (language->command.empty()) continue;
    for (const Source* source : kSources) {
      const std::string& text = texts_.emplace_back(std::string(1, '-').append(source->name).append("2").append(language->command));
      const std::string& words = texts_.emplace_back(std::string("Start ")
                                                         .append(source->name)
                                                         .append("-to-")
                                                         .append(language->commandWords)
                                                         .append(" conversion"));
      made_.push_back(CommandRow{text, words, source, {language, nullptr}});
    }
  }
  commands_.reserve(made_.size() + rows_.commands.size());
  // Pointers into made_, which must be full by now. Moving a Catalog keeps them good, as a moved
  // vector hands over its storage; a copy would point into the old one, and copying is deleted.
  for (const CommandRow& row : made_) commands_.push_back(&row);
  commands_.insert(commands_.end(), rows_.commands.begin(), rows_.commands.end());
  switches_ = MakeSwitchTable(commands_, rows_.switches);
  if (checked == Checked::Yes) Check();
}

// Starts from the rows given, without the commands made of the languages; the constructor makes
// those afresh, so they do not double. The result is checked, even when this catalogue was not.
Catalog Catalog::With(const CatalogRows& more) const {
  CatalogRows rows = rows_;
  rows.Add(more);
  return Catalog(std::move(rows));
}

void Catalog::Check() const {
  // An argument takes the first row its text begins with: a row that
  // begins with another's text could never be given, and one that begins
  // with -h would be the help. In sorted order a text that begins another
  // begins the one after it.
  std::vector<std::string_view> texts;
  for (const SwitchRow& row : switches_) {
    if (row.kind != SwitchKind::Help && row.text.starts_with("-h"))
      throw CatalogError("the switch " + std::string(row.text) + " begins with -h, which is the help");
    texts.push_back(row.text);
  }
  // Equal texts are caught as well, since a text begins with itself. With -in and -input, the
  // second is reported as taken by the first.
  std::sort(texts.begin(), texts.end());
  for (std::size_t i = 1; i < texts.size(); ++i)
    if (texts[i].starts_with(texts[i - 1]))
      throw CatalogError("the switch " + std::string(texts[i]) + " begins with " + std::string(texts[i - 1]) +
                         ", which takes it; it needs another name");
  // Compares each row with those before it. The names are compared as they are written, capitals
  // and all.
  auto unique = [](auto rows, auto name, const char* kind) {
    for (std::size_t i = 0; i < rows.size(); ++i)
      for (std::size_t k = 0; k < i; ++k)
        if (name(rows[i]) == name(rows[k]))
          throw CatalogError(std::string("two ") + kind + " rows are called " + std::string(name(rows[i])));
  };
  unique(rows_.formats, [](const FormatRow* r) { return r->name; }, "format");
  unique(rows_.languages, [](const Language* r) { return r->name; }, "language");
  unique(rows_.writers, [](const ImageWriter* r) { return r->name; }, "writer");
  unique(rows_.checksums, [](const ChecksumRow* r) { return r->name; }, "checksum");
  for (const FormatRow* row : rows_.formats)
    if (row->name == "bin") throw CatalogError("the format name bin is raw bytes'");
  // Every field a message can name is one switch's.
  for (unsigned f = 0; f <= static_cast<unsigned>(Field::Overwrite); ++f) {
    // The loop needs Field to run from 0 without gaps and Overwrite to be its last value: a field
    // put after it would go unchecked.
    const SwitchRow* filled = nullptr;
    for (const SwitchRow& row : switches_) {
      if (row.field != static_cast<Field>(f)) continue;
      if (filled)
        throw CatalogError("the switches " + std::string(filled->text) + " and " + std::string(row.text) +
                           " fill one field, which a message names by one switch");
      filled = &row;
    }
    if (!filled) throw CatalogError("no switch fills field " + std::to_string(f) + ", which messages name");
  }
}

// Only the name sought is put in lower case, so a writer's own name must be in lower case to be
// found. The same holds for the checksums and commands below.
const ImageWriter* Catalog::FindWriter(std::string_view name) const {
  const std::string lower = LowerAscii(std::string(name));
  for (const ImageWriter* writer : rows_.writers)
    if (writer->name == lower) return writer;
  return nullptr;
}

const ChecksumRow* Catalog::FindChecksum(std::string_view name) const {
  const std::string lower = LowerAscii(std::string(name));
  for (const ChecksumRow* row : rows_.checksums)
    if (row->name == lower) return row;
  return nullptr;
}

// Takes the first row that fits; Check makes sure that there is exactly one for each field up to
// Overwrite.
std::string_view Catalog::FieldName(Field field) const {
  for (const SwitchRow& row : switches_)
    if (row.field == field) return row.text;
  // A field no row fills is a fault of the rows: Check refuses it.
  return {};
}

// Compares the whole text, dash included; a text that merely begins with a command's gives null.
const CommandRow* Catalog::FindCommand(std::string_view switchText) const {
  const std::string lower = LowerAscii(std::string(switchText));
  for (const CommandRow* row : commands_)
    if (row->switchText == lower) return row;
  return nullptr;
}

#pragma once

#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "image/Checksums.h"
#include "languages/Language.h"
#include "records/formats/Format.h"
#include "session/CommandTable.h"
#include "session/SwitchTable.h"
#include "writers/ImageWriter.h"

// Rows to make a catalogue of, each kind in the order its help names it.
struct CatalogRows {
  std::vector<const FormatRow*> formats;
  std::vector<const Language*> languages;
  std::vector<const ImageWriter*> writers;  // those -write: chooses from
  std::vector<const ChecksumRow*> checksums;
  std::vector<const CommandRow*> commands;  // beside the languages' own
  std::vector<const SwitchRow*> switches;   // added after the program's own

  CatalogRows& Add(const FormatRow& row) { return formats.push_back(&row), *this; }
  CatalogRows& Add(const Language& row) { return languages.push_back(&row), *this; }
  CatalogRows& Add(const ImageWriter& row) { return writers.push_back(&row), *this; }
  CatalogRows& Add(const ChecksumRow& row) { return checksums.push_back(&row), *this; }
  CatalogRows& Add(const CommandRow& row) { return commands.push_back(&row), *this; }
  CatalogRows& Add(const SwitchRow& row) { return switches.push_back(&row), *this; }
  // `more`'s rows after these.
  CatalogRows& Add(const CatalogRows& more);
};

// The rows the program's sources declare (base/Rows.h); the build writes it.
void StandardRows(CatalogRows& rows);

// A row that cannot join the others: a switch or command whose text begins
// with another's or is begun by one, or begins with -h; a name two rows of
// a kind share.
class CatalogError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Every row the programs know, made once and never changed: the input
// formats, the languages and the commands made of them, the image writers,
// the checksums, the commands of their own and the switch table. The
// sessions and the window take one; a test makes its own with rows added.
class Catalog {
 public:
  // The program's own rows. They are checked when the program is built
  // (the CMake functions' lists are made of this catalogue) and by the
  // tests, not again at each start.
  static const Catalog& Standard();
  // Throws CatalogError for rows that cannot stand together.
  explicit Catalog(CatalogRows rows);
  Catalog(Catalog&&) = default;
  Catalog(const Catalog&) = delete;
  Catalog& operator=(const Catalog&) = delete;

  // This catalogue's rows and then `more`.
  Catalog With(const CatalogRows& more) const;
  template <typename Row>
  Catalog With(const Row& row) const {
    return With(CatalogRows().Add(row));
  }

  FormatList Formats() const { return {rows_.formats}; }
  std::span<const Language* const> Languages() const { return rows_.languages; }
  std::span<const ImageWriter* const> Writers() const { return rows_.writers; }
  std::span<const ChecksumRow* const> Checksums() const { return rows_.checksums; }
  // In the order of the switch table and the help text: each language's
  // two, then the rows of their own.
  std::span<const CommandRow* const> Commands() const { return commands_; }
  // The switch table: the program's own rows (-h first, the commands
  // between -array: and -close), then the added ones.
  const std::vector<SwitchRow>& Switches() const { return switches_; }

  // By name or text, in any case; null when there is none.
  const ImageWriter* FindWriter(std::string_view name) const;
  const ChecksumRow* FindChecksum(std::string_view name) const;
  const CommandRow* FindCommand(std::string_view switchText) const;
  // The text of the switch that fills a field, as messages name it.
  std::string_view FieldName(Field field) const;
  // A message's fields named.
  auto Namer() const {
    return [this](Field field) { return FieldName(field); };
  }
  std::string Named(const Said& said) const { return said.Named(Namer()); }
  // The rows it was made of.
  const CatalogRows& Rows() const { return rows_; }
  // Throws CatalogError for rows that cannot stand together.
  void Check() const;

 private:
  enum class Checked { No, Yes };
  Catalog(CatalogRows rows, Checked checked);

  CatalogRows rows_;
  // The languages' commands, and the texts they are made of; each held
  // where it was made (the room is reserved first).
  std::vector<std::string> texts_;
  std::vector<CommandRow> made_;
  std::vector<const CommandRow*> commands_;
  std::vector<SwitchRow> switches_;
};

#pragma once

#include <exception>
#include <optional>
#include <string>

#include "languages/Language.h"
#include "loaders/Loaders.h"
#include "records/ImageOptions.h"
#include "image/Uf2.h"
#include "image/Words.h"
#include "stages/ImageSteps.h"
#include "stages/Stages.h"
#include "session/CommandTable.h"
#include "state/State.h"

class Catalog;
#include "writers/ImageWriter.h"

// The typed request of a command, resolved from the state's texts when it
// runs, a stage at a time in the order its errors are reported: the record
// switches before the input is read, the two numbers after it, then the
// declarations. A text that is no number throws the integer rule's
// ConversionError; a value a switch does not take, one that names it.

// -input:, -verify, -fill:, -range:, -family: (which blocks of a UF2
// input), -keep: and -drop: (an ELF input's sections).
// `input`: where -input:'s format and place go too, for ParseLoadRequest.
ImageOptions ParseRecordOptions(const Catalog& catalog, const SwitchTexts& switches, NamedInput* input = nullptr);

// -family:; none when not given.
std::optional<uf2::FamilyRequest> ParseFamily(const SwitchTexts& switches);

// The inputs: -file:'s in the format and at the place -input: names, then
// each -merge:'s; -overlap:. Checks that -verify has records to check.
// `given`: -input:'s, read by ParseRecordOptions; null: read here.
LoadRequest ParseLoadRequest(const Catalog& catalog, const std::string& inputFile, const SwitchTexts& switches,
                             const ImageOptions& records, const NamedInput* given = nullptr);

// -crc:; none when not given.
std::optional<ChecksumRequest> ParseChecksum(const Catalog& catalog, const SwitchTexts& switches);

// The writer -write: names, or `standard` without it.
const ImageWriter* ParseWriter(const Catalog& catalog, const SwitchTexts& switches, const ImageWriter* standard);

// The image steps: -pad:, each -put: in the order given, -swap:.
struct ImageStepRequest {
  std::uint32_t pad = 0;  // 0: none
  std::vector<PutRequest> puts;
  unsigned swap = 0;      // 0: none
  bool Any() const { return pad || !puts.empty() || swap; }
};
ImageStepRequest ParseImageSteps(const SwitchTexts& switches);

// -word:; bytes without it.
WordShape ParseWords(const SwitchTexts& switches);

// The declaration switches; any added declaration switch is kept as typed.
DeclarationOptions ParseDeclarationOptions(const Catalog& catalog, const SwitchTexts& switches);

// A number field as the listing takes it: 0 for 0 or less.
std::size_t CountOf(int value);

// The typed request of one command, made in one pass over the state's
// settings and switches before anything runs. A value that does not parse
// is kept as its failure and reported where the command reaches it, as
// each used to be read there: the record switches and -word: before the
// load, -values: and -spaces: after the image steps, the declarations after
// them.
struct Request {
  Target target;  // the command's, with -write:'s writer
  LoadRequest load;
  std::optional<ChecksumRequest> checksum;
  ImageStepRequest steps;
  std::optional<uf2::FamilyRequest> family;
  WordShape words;
  std::size_t perLine = 0;
  std::size_t indent = 0;
  DeclarationOptions declarations;
  // C's object form: the array's object file, stored as an image is.
  bool objectFile = false;
  // The switches kept for the command that it does not read, in one line;
  // it then runs nothing.
  std::optional<std::string> notApplying;
  std::exception_ptr beforeLoad, numbers, declarationsFailure;
};
Request ParseRequest(const Catalog& catalog, const CommandRow& command, const State& state);

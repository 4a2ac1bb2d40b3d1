#include "session/Request.h"

#include <regex>

#include "base/Errors.h"
#include "base/SwitchNames.h"
#include "base/IntParse.h"
#include "base/Text.h"
#include "languages/AsmTargets.h"
#include "loaders/InputFile.h"
#include "platform/System.h"
#include "records/formats/Format.h"
#include "session/SwitchTable.h"

namespace {

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// An address by the integer rule, as an unsigned 32-bit value: above
// 0x7FFFFFFF it is written in hexadecimal; a negative number is none.
std::uint32_t Address(std::string_view text, std::string_view switchText = kRangeSwitch.text) {
  text = TrimBlanks(text);
  const std::int32_t value = ParseInt(text);
  if (value < 0 && text.find('-') != std::string_view::npos)
    throw ConversionError(std::string(switchText) + " takes addresses from 0 to 0xFFFFFFFF, not " + std::string(text));
  return static_cast<std::uint32_t>(value);
}

constexpr std::string_view kRawName = "bin";

// "mhx, srec, ihex or bin"
std::string InputNames() {
  std::vector<std::string> names;
  for (const FormatRow* row : Formats()) names.emplace_back(row->name);
  names.emplace_back(kRawName);
  return JoinedWords(names, " or ");
}

// FORMAT[@ADDRESS] of -input: or -merge:: the format (null: raw bytes) and
// the move (ADDRESS up, @-ADDRESS down).
NamedInput Input(std::string_view text, std::string_view switchText) {
  NamedInput named;
  const std::size_t at = text.find('@');
  const std::string name(TrimBlanks(text.substr(0, at)));
  if (LowerAscii(name) != kRawName) {
    named.format = FindFormat(name);
    if (!named.format)
      throw ConversionError("'" + name + "' is not an input format; " + std::string(switchText) + " takes " + InputNames());
  }
  if (at != std::string_view::npos) {
    std::string_view place = TrimBlanks(text.substr(at + 1));
    const bool down = !place.empty() && place.front() == '-';
    if (down) place.remove_prefix(1);
    const std::uint32_t by = Address(place, switchText);
    named.move = down ? -std::int64_t{by} : std::int64_t{by};
  }
  return named;
}

constexpr unsigned kKnown = kLiteral | kStatic | kAlign | kSection | kType | kLength | kAddress | kAsm | kObject;

constexpr std::string_view kLike = "like:";

// -obj:'s target: a name of the table, or like:FILE, whose first bytes say it.
ObjectTarget ObjectTargetOf(const std::string& text) {
  if (LowerAscii(text.substr(0, kLike.size())) == kLike) {
    const std::string file = text.substr(kLike.size());
    if (file.empty()) throw ConversionError(std::string(kObjectSwitch.text) + std::string(kLike) + " takes an object file's name");
    if (sys::MissingFileError(file) == sys::kIsFolder)
      throw ConversionError(file + " is a folder, not an object file to take the target from");
    InputFile input(file);
    std::vector<std::uint8_t> head(kLikeBytes);
    std::size_t n = 0;
    while (n < head.size()) {
      const std::size_t got = input.Read(head.data() + n, head.size() - n);
      if (got == 0) break;
      n += got;
    }
    head.resize(n);
    return ObjectTargetLike(head, file);
  }
  if (const ObjectTarget* target = FindObjectTarget(text)) return *target;
  std::vector<std::string> names;
  for (const ObjectTarget& row : ObjectTargets()) names.emplace_back(row.name);
  names.emplace_back("like:FILE");
  throw ConversionError("'" + text + "' is no object target; " + std::string(kObjectSwitch.text) + " takes " +
                        JoinedWords(names, " or "));
}

bool IsTypeName(const std::string& text) {
  static const std::regex name("[A-Za-z_][A-Za-z0-9_]*( +[A-Za-z_][A-Za-z0-9_]*)*");
  return std::regex_match(text, name);
}

}  // namespace

ImageOptions ParseRecordOptions(const SwitchTexts& switches) {
  ImageOptions options;
  if (const std::string* input = switches.Get(kInputSwitch.text)) {
    const NamedInput named = Input(*input, kInputSwitch.text);
    if (named.format) options.format = named.format;
  }
  options.verify = switches.Has(kVerifySwitch.text);
  if (const std::string* text = switches.Get(kFillSwitch.text)) {
    const std::int32_t fill = ParseInt(*text);
    if (fill < 0 || fill > 255) throw ConversionError(std::string(kFillSwitch.text) + " takes 0 to 255, not " + *text);
    options.fill = static_cast<std::uint8_t>(fill);
  }
  if (const std::string* text = switches.Get(kRangeSwitch.text)) {
    const std::string_view range = *text;
    const std::size_t comma = range.find(',');
    if (comma == std::string_view::npos)
      throw ConversionError("'" + *text + "' is no address window; " + std::string(kRangeSwitch.text) + " takes FIRST,LAST");
    AddressWindow window{Address(range.substr(0, comma)), Address(range.substr(comma + 1))};
    if (window.first > window.last)
      throw ConversionError(std::string(kRangeSwitch.text) + " FIRST " + HexText(window.first, 1) + " lies above LAST " + HexText(window.last, 1));
    options.window = window;
  }
  return options;
}

LoadRequest ParseLoadRequest(const std::string& inputFile, const SwitchTexts& switches, const ImageOptions& records) {
  LoadRequest request;
  request.records = records;
  NamedInput first;
  first.format = records.format;
  if (const std::string* input = switches.Get(kInputSwitch.text)) first = Input(*input, kInputSwitch.text);
  first.name = inputFile;
  request.inputs.push_back(std::move(first));
  for (const std::string& text : switches.All(kMergeSwitch.text)) {
    const std::size_t comma = text.find(',');
    const std::string_view head = std::string_view(text).substr(0, comma);
    const std::string format(TrimBlanks(head.substr(0, head.find('@'))));
    const bool named = FindFormat(format) || LowerAscii(format) == kRawName;
    if (named && (comma == std::string::npos || comma + 1 == text.size()))
      throw ConversionError("'" + text + "' names no file; " + std::string(kMergeSwitch.text) + " takes FORMAT[@ADDRESS],NAME");
    if (named) {
      NamedInput input = Input(head, kMergeSwitch.text);
      input.name = text.substr(comma + 1);
      request.inputs.push_back(std::move(input));
      continue;
    }
    // The whole value is the name; its ending says the format.
    NamedInput input;
    input.name = text;
    input.format = FormatOfName(text);
    const std::string_view name = text;
    const std::size_t dot = name.rfind('.');
    const bool raw = dot != std::string_view::npos && LowerAscii(std::string(name.substr(dot))) == ".bin";
    if (!input.format && !raw)
      throw ConversionError("'" + text + "': its name's ending names no format; " + std::string(kMergeSwitch.text) +
                            " takes FORMAT[@ADDRESS],NAME");
    request.inputs.push_back(std::move(input));
  }
  if (const std::string* text = switches.Get(kOverlapSwitch.text)) {
    if (LowerAscii(*text) != "later")
      throw ConversionError("'" + *text + "' is no overlap rule; " + std::string(kOverlapSwitch.text) + " takes later");
    request.laterWins = true;
  }
  if (records.verify) {
    bool anyRecords = false;
    for (const NamedInput& named : request.inputs) anyRecords = anyRecords || named.format;
    if (!anyRecords)
      throw ConversionError(std::string(kVerifySwitch.text) + " does not apply to a binary input: it checks records");
  }
  return request;
}

std::optional<ChecksumRequest> ParseChecksum(const SwitchTexts& switches) {
  const std::string* text = switches.Get(kChecksumSwitch.text);
  if (!text) return std::nullopt;
  const std::string_view whole = *text;
  const std::size_t at = whole.find('@');
  const std::size_t comma = whole.find(',');
  const std::size_t nameEnd = std::min(at, comma);
  ChecksumRequest request;
  request.name = LowerAscii(std::string(TrimBlanks(whole.substr(0, nameEnd))));
  std::string base = request.name;
  if (base.size() > 3 && base.ends_with("-be")) {
    base.resize(base.size() - 3);
    request.bigEndian = true;
  }
  request.row = FindChecksum(base);
  if (!request.row) {
    std::vector<std::string> names;
    for (const ChecksumRow& row : Checksums()) names.emplace_back(row.name);
    const std::string list = JoinedWords(names, ", ");
    throw ConversionError("'" + request.name + "' is no checksum; " + std::string(kChecksumSwitch.text) + " takes " + list +
                          "; -be after a name makes it big-endian");
  }
  if (request.bigEndian && request.row->bytes == 1)
    throw ConversionError("an 8-bit sum has no byte order; " + std::string(kChecksumSwitch.text) + " takes " +
                          std::string(request.row->name) + ", not " + request.name);
  if (at != std::string_view::npos && at < comma)
    request.at = Address(whole.substr(at + 1, comma == std::string_view::npos ? std::string_view::npos : comma - at - 1),
                         kChecksumSwitch.text);
  if (comma != std::string_view::npos) request.first = Address(whole.substr(comma + 1), kChecksumSwitch.text);
  if (request.at && request.first && *request.at < *request.first)
    throw ConversionError(std::string(kChecksumSwitch.text) + " ADDRESS " + HexText(*request.at, 8) + " lies below FIRST " +
                          HexText(*request.first, 8));
  return request;
}

const ImageWriter* ParseWriter(const SwitchTexts& switches, const ImageWriter* standard) {
  const std::string* text = switches.Get(kWriteSwitch.text);
  if (!text) return standard;
  if (const ImageWriter* writer = FindWriter(*text)) return writer;
  std::vector<std::string> names;
  for (const ImageWriter* writer : Writers()) names.emplace_back(writer->name);
  throw ConversionError("'" + *text + "' is no image format; " + std::string(kWriteSwitch.text) + " takes " +
                        JoinedWords(names, " or "));
}

DeclarationOptions ParseDeclarationOptions(const SwitchTexts& switches) {
  DeclarationOptions options;
  options.literal = switches.Has(kLiteralSwitch.text);
  if (const std::string* text = switches.Get(kAsmSwitch.text)) {
    const AsmTarget* target = FindAsmTarget(*text);
    if (!target) {
      std::vector<std::string> names;
      for (const AsmTarget& row : AsmTargets()) names.emplace_back(row.name);
      throw ConversionError("'" + *text + "' is no assembler target; " + std::string(kAsmSwitch.text) + " takes " +
                            JoinedWords(names, " or "));
    }
    options.asmTarget = std::string(target->name);
  }
  if (const std::string* text = switches.Get(kObjectSwitch.text)) options.object = ObjectTargetOf(*text);
  options.isStatic = switches.Has(kStaticSwitch.text);
  options.length = switches.Has(kLengthSwitch.text);
  options.address = switches.Has(kAddressSwitch.text);
  if (const std::string* text = switches.Get(kAlignSwitch.text)) {
    const std::int32_t align = ParseInt(*text);
    if (align <= 0 || align > (1 << 28) || (align & (align - 1)) != 0)
      throw ConversionError(std::string(kAlignSwitch.text) + " takes a power of two from 1 to 268435456, not " + *text);
    options.align = static_cast<std::uint32_t>(align);
  }
  if (const std::string* text = switches.Get(kSectionSwitch.text)) {
    options.section = *text;
    for (char c : options.section)
      if (static_cast<unsigned char>(c) <= 32 || c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 127)
        throw ConversionError("'" + *text + "' is no section name; " + std::string(kSectionSwitch.text) + " takes one without blanks, quotes or backslashes");
    if (options.section.empty()) throw ConversionError(std::string(kSectionSwitch.text) + " takes a section name, and the text is empty");
  }
  // A declaration switch of a language of this build's own: its text as given.
  for (const SwitchRow& row : Switches())
    if ((row.declaration & ~kKnown) != 0)
      if (const std::string* text = switches.Get(row.text)) options.added[row.text] = *text;
  if (const std::string* text = switches.Get(kTypeSwitch.text)) {
    if (!IsTypeName(*text)) throw ConversionError("'" + *text + "' is no type name; " + std::string(kTypeSwitch.text) + " takes one such as uint8_t");
    options.type = *text;
  }
  return options;
}

std::size_t CountOf(int value) { return value > 0 ? static_cast<std::size_t>(value) : 0; }

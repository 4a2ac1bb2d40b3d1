/*
 * Turns a command's switch texts and settings into a Request: the inputs to load, the writer,
 * checksum, image steps, word shape and declarations. ParseRequest drives the other parsers, which
 * report bad text by throwing; it stores what they throw in one of three fields, according to the
 * stage that failed. Record options are parsed first because the load request copies them. Some of
 * the copied options are set late, once the writer, checksum, steps and words are known.
 */
#include "session/Request.h"

#include <regex>

#include "base/Errors.h"
#include "base/IntParse.h"
#include "base/Text.h"
#include "image/Uf2.h"
#include "languages/AsmTargets.h"
#include "loaders/InputFile.h"
#include "platform/System.h"
#include "records/formats/Format.h"
#include "records/formats/FormatRows.h"
#include "session/Catalog.h"
#include "session/SwitchTable.h"
#include "writers/ImageWriter.h"

namespace {

// Narrows the view and copies nothing, so the result lives no longer than the caller's text. Text
// made of blanks alone gives an empty view.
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
  // The parsed value is signed, so a negative result has two causes and the minus sign in the text
  // tells them apart: 0xFFFFFFFF arrives as -1, has no sign and casts back to 4294967295, while a
  // written -1 throws.
  if (value < 0 && text.find('-') != std::string_view::npos)
    throw ConversionError(std::string(switchText) + " takes addresses from 0 to 0xFFFFFFFF, not " + std::string(text));
  return static_cast<std::uint32_t>(value);
}

// Stands for raw bytes, which have no FormatRow: a NamedInput shows them by a null format. That is
// why this name is tested apart from the format list.
constexpr std::string_view kRawName = "bin";

// "mhx, srec, ihex or bin"
std::string InputNames(const FormatList& formats) {
  std::vector<std::string> names;
  for (const FormatRow* row : formats.rows) names.emplace_back(row->name);
  names.emplace_back(kRawName);
  return JoinedWords(names, " or ");
}

// FORMAT[@ADDRESS] of -input: or -merge:: the format (null: raw bytes) and
// the move (ADDRESS up, @-ADDRESS down).
NamedInput Input(const FormatList& formats, std::string_view text, std::string_view switchText) {
  NamedInput named;
  const std::size_t at = text.find('@');
  // Without an @, `at` is npos and substr takes the whole text as the name.
  const std::string name(TrimBlanks(text.substr(0, at)));
  if (LowerAscii(name) != kRawName) {
    named.format = formats.Find(name);
    if (!named.format)
      throw ConversionError("'" + name + "' is not an input format; " + std::string(switchText) + " takes " + InputNames(formats));
  }
  if (at != std::string_view::npos) {
    std::string_view place = TrimBlanks(text.substr(at + 1));
    // The sign is taken off first because Address refuses negative numbers. It is put back in 64
    // bits, where a move of 0xFFFFFFFF fits in either direction: bin@-0x100 gives a move of -256.
    const bool down = !place.empty() && place.front() == '-';
    if (down) place.remove_prefix(1);
    const std::uint32_t by = Address(place, switchText);
    named.move = down ? -std::int64_t{by} : std::int64_t{by};
  }
  return named;
}

constexpr std::string_view kLike = "like:";

// -obj:'s target: a name of the table, or like:FILE, whose first bytes say it.
ObjectTarget ObjectTargetOf(const std::string& text) {
  // The prefix is compared without regard to case, but the file name after it keeps its spelling.
  // Text shorter than the prefix is safe to cut, as substr stops at its end.
  if (LowerAscii(text.substr(0, kLike.size())) == kLike) {
    const std::string file = text.substr(kLike.size());
    if (file.empty()) throw ConversionError(std::string(kObjectSwitch.text) + std::string(kLike) + " takes an object file's name");
    // Tested before the file is opened, so that a folder gets a message of its own.
    if (sys::MissingFileError(file) == sys::kIsFolder)
      throw ConversionError(file + " is a folder, not an object file to take the target from");
    InputFile input(file);
    std::vector<std::uint8_t> head(kLikeBytes);
    std::size_t n = 0;
    // A read may give fewer bytes than asked for, so reading goes on until the buffer is full or a
    // read returns 0.
    while (n < head.size()) {
      const std::size_t got = input.Read(head.data() + n, head.size() - n);
      if (got == 0) break;
      n += got;
    }
    // A file shorter than kLikeBytes leaves zeros at the end of the buffer; they are cut off so
    // that they are not taken for file contents.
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
  // Accepts identifiers separated by spaces, such as unsigned char. Pointers, :: and blanks at
  // either end do not match. Being static, the expression is compiled once, on the first call.
  static const std::regex name("[A-Za-z_][A-Za-z0-9_]*( +[A-Za-z_][A-Za-z0-9_]*)*");
  return std::regex_match(text, name);
}

}  // namespace

// Collects the options for reading records. A non-null `input` also receives the parsed -input:
// value, move included, so that the caller can hand it to ParseLoadRequest without a second parse.
ImageOptions ParseRecordOptions(const Catalog& catalog, const SwitchTexts& switches, NamedInput* input) {
  ImageOptions options;
  options.formats = catalog.Formats();
  NamedInput named;
  named.format = options.format;
  if (const std::string* text = switches.Get(kInputSwitch.text)) {
    named = Input(options.formats, *text, kInputSwitch.text);
    // For bin the named format is null and options.format keeps its default, so raw input can be
    // told from `input` but not from the options.
    if (named.format) options.format = named.format;
  }
  if (input) *input = named;
  options.verify = switches.Has(kVerifySwitch.text);
  if (const std::string* text = switches.Get(kFillSwitch.text)) {
    const std::int32_t fill = ParseInt(*text);
    // Checked before the cast to a byte, which would turn 256 into 0.
    if (fill < 0 || fill > 255) throw ConversionError(std::string(kFillSwitch.text) + " takes 0 to 255, not " + *text);
    options.fill = static_cast<std::uint8_t>(fill);
  }
  if (const std::string* text = switches.Get(kRangeSwitch.text)) {
    const std::string_view range = *text;
    const std::size_t comma = range.find(',');
    if (comma == std::string_view::npos)
      throw ConversionError("'" + *text + "' is no address window; " + std::string(kRangeSwitch.text) + " takes FIRST,LAST");
    AddressWindow window{Address(range.substr(0, comma)), Address(range.substr(comma + 1))};
    // FIRST equal to LAST passes and makes a window of one address.
    if (window.first > window.last)
      throw ConversionError(std::string(kRangeSwitch.text) + " FIRST " + HexText(window.first, 1) + " lies above LAST " + HexText(window.last, 1));
    options.window = window;
  }
  // The options take just the family's ID; ParseRequest calls ParseFamily again for the whole
  // request, with its `anywhere` mark.
  if (const auto family = ParseFamily(switches)) options.family = family->id;
  for (const auto& [row, list] : {std::pair{&kKeepSwitch, &options.keepSections}, std::pair{&kDropSwitch, &options.dropSections}})
    if (const std::string* text = switches.Get(row->text)) {
      std::string_view rest = *text;
      // Takes one name a turn and stops after the part that has no comma behind it. With "a,b" it
      // stores a, then b; with "a," the second turn finds an empty name and throws, as does an
      // empty value.
      while (true) {
        const std::size_t comma = rest.find(',');
        const std::string_view name = TrimBlanks(rest.substr(0, comma));
        if (name.empty())
          throw ConversionError("'" + *text + "' names an empty section; " + std::string(row->text) + " takes NAME[,NAME...]");
        list->emplace_back(name);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
      }
    }
  return options;
}

// Parses NAME or an ID, with an optional ,anywhere. No switch gives nullopt, which callers use to
// tell an absent family from a bad one, since bad text throws.
std::optional<uf2::FamilyRequest> ParseFamily(const SwitchTexts& switches) {
  const std::string* text = switches.Get(kFamilySwitch.text);
  if (!text) return std::nullopt;
  const std::string_view whole = *text;
  const std::size_t comma = whole.find(',');
  const std::string name(TrimBlanks(whole.substr(0, comma)));
  uf2::FamilyRequest request;
  if (comma != std::string_view::npos) {
    // The word after the comma may have blanks around it and be in either case, but nothing else
    // is accepted there, not even empty text.
    if (LowerAscii(std::string(TrimBlanks(whole.substr(comma + 1)))) != "anywhere")
      throw ConversionError("'" + *text + "': " + std::string(kFamilySwitch.text) + " takes NAME or 0xID, then ,anywhere");
    request.anywhere = true;
  }
  // The name is looked up before the text is tried as a number, so a known name wins even if it
  // starts with a digit. Text that is unknown and starts with no digit gets the message listing
  // the families, not a number error.
  if (const uf2::Family* family = uf2::FindFamily(name)) {
    request.id = family->id;
  } else if (!name.empty() && name[0] >= '0' && name[0] <= '9') {
    request.id = Address(name, kFamilySwitch.text);
  } else {
    throw ConversionError("'" + name + "' is no UF2 family; " + std::string(kFamilySwitch.text) + " takes " +
                          uf2::FamilyNames() + " or an ID such as 0xE48BFF56");
  }
  return request;
}

// Lists the inputs, the command's own file first and the -merge: files after it. `given` is the
// -input: value as already parsed; when it is null, the switch is parsed here.
LoadRequest ParseLoadRequest(const Catalog& catalog, const std::string& inputFile, const SwitchTexts& switches,
                             const ImageOptions& records, const NamedInput* given) {
  const FormatList formats = catalog.Formats();
  LoadRequest request;
  request.records = records;
  NamedInput first;
  first.format = records.format;
  if (given)
    first = *given;
  else if (const std::string* text = switches.Get(kInputSwitch.text))
    first = Input(formats, *text, kInputSwitch.text);
  first.name = inputFile;
  request.inputs.push_back(std::move(first));
  for (const std::string& text : switches.All(kMergeSwitch.text)) {
    const std::size_t comma = text.find(',');
    const std::string_view head = std::string_view(text).substr(0, comma);
    const std::string format(TrimBlanks(head.substr(0, head.find('@'))));
    // A -merge: value has two shapes. If the part before the first comma, less its @ADDRESS, is a
    // format or bin, a file name must follow: bin@0x100,boot.bin loads boot.bin raw, moved up by
    // 256. Otherwise the whole value is a file name, so a name may itself hold a comma.
    const bool named = formats.Find(format) || LowerAscii(format) == kRawName;
    // Refuses both a bare format, such as bin, and one with nothing behind its comma, which would
    // otherwise be taken for a file of that name or an empty name.
    if (named && (comma == std::string::npos || comma + 1 == text.size()))
      throw ConversionError("'" + text + "' names no file; " + std::string(kMergeSwitch.text) + " takes FORMAT[@ADDRESS],NAME");
    if (named) {
      NamedInput input = Input(formats, head, kMergeSwitch.text);
      input.name = text.substr(comma + 1);
      request.inputs.push_back(std::move(input));
      continue;
    }
    // The whole value is the name; its ending says the format.
    NamedInput input;
    input.name = text;
    input.format = formats.OfName(text);
    const std::string_view name = text;
    const std::size_t dot = name.rfind('.');
    // A null format could mean raw bytes or an unknown ending, so .bin is recognised apart;
    // without this test an unknown ending would be loaded as raw bytes.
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
    // One input with a record format is enough for the check to apply; raw files may be merged
    // beside it.
    bool anyRecords = false;
    for (const NamedInput& named : request.inputs) anyRecords = anyRecords || named.format;
    if (!anyRecords)
      throw ConversionError(std::string(kVerifySwitch.text) + " does not apply to a binary input: it checks records");
  }
  return request;
}

// Parses NAME[-be][@ADDRESS][,FIRST]. Without the switch it gives nullopt; without @ADDRESS or
// ,FIRST the matching field stays unset, which ParseRequest reads as a checksum that is not
// written into the image.
std::optional<ChecksumRequest> ParseChecksum(const Catalog& catalog, const SwitchTexts& switches) {
  const std::string* text = switches.Get(kChecksumSwitch.text);
  if (!text) return std::nullopt;
  const std::string_view whole = *text;
  const std::size_t at = whole.find('@');
  const std::size_t comma = whole.find(',');
  // npos is the largest value, so the smaller of the two is where the name ends, whichever mark
  // comes first, and the whole text if neither is there.
  const std::size_t nameEnd = std::min(at, comma);
  ChecksumRequest request;
  request.name = LowerAscii(std::string(TrimBlanks(whole.substr(0, nameEnd))));
  std::string base = request.name;
  // The row is looked up without the suffix, while request.name keeps it for messages. The size
  // test leaves a bare -be as it is, so it fails as an unknown name rather than as an empty one.
  if (base.size() > 3 && base.ends_with("-be")) {
    base.resize(base.size() - 3);
    request.bigEndian = true;
  }
  request.row = catalog.FindChecksum(base);
  if (!request.row) {
    std::vector<std::string> names;
    for (const ChecksumRow* row : catalog.Checksums()) names.emplace_back(row->name);
    const std::string list = JoinedWords(names, ", ");
    throw ConversionError("'" + request.name + "' is no checksum; " + std::string(kChecksumSwitch.text) + " takes " + list +
                          "; -be after a name makes it big-endian");
  }
  if (request.bigEndian && request.row->bytes == 1)
    throw ConversionError("an 8-bit sum has no byte order; " + std::string(kChecksumSwitch.text) + " takes " +
                          std::string(request.row->name) + ", not " + request.name);
  // An @ counts as the address mark when it stands before the comma. In NAME@0x1FC,0x100 the text
  // between the two marks gives 0x1FC and the rest gives FIRST, 0x100.
  if (at != std::string_view::npos && at < comma)
    request.at = Address(whole.substr(at + 1, comma == std::string_view::npos ? std::string_view::npos : comma - at - 1),
                         kChecksumSwitch.text);
  if (comma != std::string_view::npos) request.first = Address(whole.substr(comma + 1), kChecksumSwitch.text);
  // Compared when both were given; an ADDRESS equal to FIRST is accepted.
  if (request.at && request.first && *request.at < *request.first)
    throw ConversionError(std::string(kChecksumSwitch.text) + " ADDRESS " + HexText(*request.at, 8) + " lies below FIRST " +
                          HexText(*request.first, 8));
  return request;
}

// Gives `standard`, the command's own writer, when there is no -write: switch; an unknown name
// throws and does not fall back to it.
const ImageWriter* ParseWriter(const Catalog& catalog, const SwitchTexts& switches, const ImageWriter* standard) {
  const std::string* text = switches.Get(kWriteSwitch.text);
  if (!text) return standard;
  if (const ImageWriter* writer = catalog.FindWriter(*text)) return writer;
  std::vector<std::string> names;
  for (const ImageWriter* writer : catalog.Writers()) names.emplace_back(writer->name);
  throw ConversionError("'" + *text + "' is no image format; " + std::string(kWriteSwitch.text) + " takes " +
                        JoinedWords(names, " or "));
}

DeclarationOptions ParseDeclarationOptions(const Catalog& catalog, const SwitchTexts& switches) {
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
    // Stores the name as the table spells it, not as it was typed.
    options.asmTarget = std::string(target->name);
  }
  if (const std::string* text = switches.Get(kObjectSwitch.text)) options.object = ObjectTargetOf(*text);
  options.isStatic = switches.Has(kStaticSwitch.text);
  options.length = switches.Has(kLengthSwitch.text);
  options.address = switches.Has(kAddressSwitch.text);
  if (const std::string* text = switches.Get(kAlignSwitch.text)) {
    const std::int32_t align = ParseInt(*text);
    // A power of two has a single bit set, so clearing the lowest bit leaves 0: 16 & 15 is 0 and
    // passes, 12 & 11 is 8 and throws. Zero would pass that test too, so it is refused before.
    if (align <= 0 || align > (1 << 28) || (align & (align - 1)) != 0)
      throw ConversionError(std::string(kAlignSwitch.text) + " takes a power of two from 1 to 268435456, not " + *text);
    options.align = static_cast<std::uint32_t>(align);
  }
  if (const std::string* text = switches.Get(kSectionSwitch.text)) {
    options.section = *text;
    // Leaves the characters from 33 to 126 other than the quote and the backslash. Empty text gets
    // through the loop, hence the test after it.
    for (char c : options.section)
      if (static_cast<unsigned char>(c) <= 32 || c == '"' || c == '\\' || static_cast<unsigned char>(c) >= 127)
        throw ConversionError("'" + *text + "' is no section name; " + std::string(kSectionSwitch.text) + " takes one without blanks, quotes or backslashes");
    if (options.section.empty()) throw ConversionError(std::string(kSectionSwitch.text) + " takes a section name, and the text is empty");
  }
  // A declaration switch of a language of this build's own: its text as given.
  // (The catalogue's rows beyond the program's own switch table.)
  for (const SwitchRow* row : catalog.Rows().switches)
    if (row->declaration)
      if (const std::string* text = switches.Get(row->text)) options.added[row->text] = *text;
  if (const std::string* text = switches.Get(kTypeSwitch.text)) {
    if (!IsTypeName(*text)) throw ConversionError("'" + *text + "' is no type name; " + std::string(kTypeSwitch.text) + " takes one such as uint8_t");
    options.type = *text;
  }
  return options;
}

namespace {

const std::string kPutForms = "u8=, u16=, u32=, u64= (-be after the width), length[:FIRST,LAST] or text=";

// Parses one -put: value, WHAT@ADDRESS. The address is read first, then the word before = or :
// picks the kind: text, length, or a number of a given width. put.given keeps the switch as
// written for messages.
PutRequest Put(const std::string& text) {
  PutRequest put;
  put.given = std::string(kPutSwitch.text) + text;
  // Split at the last @, because the text to put may hold one: text=a@b@0x10 puts a@b at address
  // 16.
  const std::size_t at = text.rfind('@');
  if (at == std::string::npos)
    throw ConversionError("'" + text + "' names no address; " + std::string(kPutSwitch.text) + " takes WHAT@ADDRESS, WHAT " +
                          kPutForms);
  put.at = Address(text.substr(at + 1), kPutSwitch.text);
  const std::string what = text.substr(0, at);
  const std::size_t equals = what.find('=');
  // The head ends at = or :, whichever comes first, so length:0,0xFF gives length and u16-be=5
  // gives u16-be. It is put in lower case; the value after it is cut from `what` and keeps its
  // case.
  const std::string head = LowerAscii(std::string(TrimBlanks(std::string_view(what).substr(0, std::min(equals, what.find(':'))))));
  auto bad = [&] {
    return ConversionError("'" + what + "' is nothing to put; " + std::string(kPutSwitch.text) + " takes " + kPutForms);
  };
  // Handled before the rest so that the text is taken exactly as given, with its blanks, colons
  // and commas; it may also be empty.
  if (head == "text" && equals != std::string::npos) {
    put.kind = PutRequest::Kind::Text;
    put.text = what.substr(equals + 1);
    return put;
  }
  std::string name = head;
  // Taken off before the kind is chosen, so length-be is accepted as well as the number forms.
  if (name.ends_with("-be")) {
    name.resize(name.size() - 3);
    put.bigEndian = true;
  }
  if (name == "length") {
    put.kind = PutRequest::Kind::Length;
    // A length takes four bytes. Without a colon the span stays unset; with one, both ends must be
    // given, and they may be equal.
    put.bytes = 4;
    const std::size_t colon = what.find(':');
    if (equals != std::string::npos) throw bad();
    if (colon != std::string::npos) {
      const std::string span = what.substr(colon + 1);
      const std::size_t comma = span.find(',');
      if (comma == std::string::npos)
        throw ConversionError("'" + span + "' is no span; " + std::string(kPutSwitch.text) + "length: takes FIRST,LAST");
      const AddressRange r{Address(span.substr(0, comma), kPutSwitch.text), Address(span.substr(comma + 1), kPutSwitch.text)};
      if (r.first > r.last)
        throw ConversionError(put.given + ": FIRST " + HexText(r.first, 8) + " lies above LAST " + HexText(r.last, 8));
      put.span = r;
    }
    return put;
  }
  unsigned bits = 0;
  for (unsigned b : {8u, 16u, 32u, 64u})
    if (name == std::string(1, 'u').append(std::to_string(b))) bits = b;
  // Refuses an unknown width, a missing = and a colon standing before the =. A missing colon is
  // npos, which is not below `equals`, so the usual u8=5 passes.
  if (!bits || equals == std::string::npos || what.find(':') < equals) throw bad();
  if (bits == 8 && put.bigEndian)
    throw ConversionError("an 8-bit value has no byte order; " + std::string(kPutSwitch.text) + " takes u8=, not " + head + "=");
  put.bytes = bits / 8;
  const std::string number(TrimBlanks(std::string_view(what).substr(equals + 1)));
  if (!TryParseUnsigned64(number, put.value))
    throw ConversionError("'" + number + "' is no value; " + std::string(kPutSwitch.text) + name +
                          "= takes a number from 0, in decimal or after 0x or $");
  // What is left above the width must be 0: for u8, 255 >> 8 is 0 and passes, 256 >> 8 is 1 and
  // throws. 64 is left out because shifting a 64-bit value by 64 is undefined.
  if (bits < 64 && put.value >> bits)
    throw ConversionError(put.given + ": " + number + " does not fit " + std::to_string(bits) + " bits");
  return put;
}

}  // namespace

// Gathers the steps that change the loaded image; a step whose switch is absent keeps its default.
// Several -put: switches may be given, and their requests keep the order in which All() returns
// them.
ImageStepRequest ParseImageSteps(const SwitchTexts& switches) {
  ImageStepRequest steps;
  if (const std::string* text = switches.Get(kPadSwitch.text)) {
    const std::int32_t pad = ParseInt(*text);
    if (pad <= 0 || pad > (1 << 28) || (pad & (pad - 1)) != 0)
      throw ConversionError(std::string(kPadSwitch.text) + " takes a power of two from 1 to 268435456, not " + *text);
    steps.pad = static_cast<std::uint32_t>(pad);
  }
  for (const std::string& text : switches.All(kPutSwitch.text)) steps.puts.push_back(Put(text));
  if (const std::string* text = switches.Get(kSwapSwitch.text)) {
    const std::string value(TrimBlanks(*text));
    if (value != "2" && value != "4" && value != "8")
      throw ConversionError("'" + *text + "' is no group; " + std::string(kSwapSwitch.text) + " takes 2, 4 or 8");
    // The value is known to be a single digit here, so taking '0' from its character gives the
    // number.
    steps.swap = static_cast<unsigned>(value[0] - '0');
  }
  return steps;
}

// Parses WIDTH[,ORDER], with little-endian as the default order: 32,be gives four bytes,
// big-endian, and 16 gives two bytes, little-endian. Without the switch the default shape is
// returned.
WordShape ParseWords(const SwitchTexts& switches) {
  WordShape words;
  const std::string* text = switches.Get(kWordSwitch.text);
  if (!text) return words;
  const std::string value = LowerAscii(*text);
  const std::size_t comma = value.find(',');
  const std::string width(TrimBlanks(std::string_view(value).substr(0, comma)));
  const std::string order = comma == std::string::npos ? "le" : std::string(TrimBlanks(std::string_view(value).substr(comma + 1)));
  unsigned bits = 0;
  for (unsigned b : {8u, 16u, 32u, 64u})
    if (width == std::to_string(b)) bits = b;
  if (!bits || (order != "le" && order != "be"))
    throw ConversionError("'" + *text + "' is no word; " + std::string(kWordSwitch.text) + " takes 16, 32 or 64, then ,le or ,be");
  words.bytes = bits / 8;
  words.bigEndian = order == "be";
  return words;
}

// Zero and negative settings become 0; cast directly, -1 would become a huge count.
std::size_t CountOf(int value) { return value > 0 ? static_cast<std::size_t>(value) : 0; }

namespace {

// -family:, -keep: and -drop: say how a UF2 or ELF input is read or a UF2
// file written: where the command has none, they would do nothing.
void CheckFileKindSwitches(const LoadRequest& load, const Target& target, const std::optional<uf2::FamilyRequest>& family,
                           const SwitchTexts& switches) {
  // A format is known by the address of its row, so pointers are compared. A raw input has a null
  // format and matches no row.
  auto reads = [&load](const FormatRow& row) {
    for (const NamedInput& input : load.inputs)
      if (input.format == &row) return true;
    return false;
  };
  // Looks at the writer after -write: has been applied, so `target` must be the request's, not the
  // command's.
  const bool uf2Out = target.writer == &kUf2Writer;
  if (uf2Out && !family)
    throw ConversionError(std::string(kWriteSwitch.text) + "uf2 needs " + std::string(kFamilySwitch.text) + "NAME or " +
                          std::string(kFamilySwitch.text) + "0xID: " + uf2::FamilyNames());
  // A family is of use when a UF2 file is written or read, or when the memory map is shown; in
  // other commands it is refused rather than ignored.
  if (family && !uf2Out && target.writer != &kMemoryMapWriter && !reads(kUf2Format))
    throw ConversionError(std::string(kFamilySwitch.text) + " applies to " + std::string(kWriteSwitch.text) +
                          "uf2, to -info and to UF2 inputs");
  for (const std::string_view text : {kKeepSwitch.text, kDropSwitch.text})
    if (switches.Get(text) && !reads(kElfFormat)) throw ConversionError(std::string(text) + " applies to ELF inputs only");
}

}  // namespace

// Builds the whole Request and keeps parse errors in it instead of throwing them. There are three
// stages: what must be known before loading, the two layout numbers, and the declarations. A
// failure in the first two ends the parsing, and later fields keep their defaults, so check the
// stored exceptions before using them.
Request ParseRequest(const Catalog& catalog, const CommandRow& command, const State& state) {
  const SwitchTexts& switches = state.Switches;
  Request request;
  request.target = command.target;
  // Comes before parsing, so a switch that does not belong to the command is reported even if its
  // text is bad too.
  request.notApplying = SwitchesNotApplying(catalog, switches, command);
  if (request.notApplying) return request;
  try {
    if (command.source->readsRecords) {
      NamedInput input;
      const ImageOptions records = ParseRecordOptions(catalog, switches, &input);
      request.load = ParseLoadRequest(catalog, state.Settings.InputFile, switches, records, &input);
      // Must come before CheckFileKindSwitches and the options below, which depend on the final
      // writer. A command that stores no image, such as -info, keeps its own writer.
      if (command.WritesImage()) request.target.writer = ParseWriter(catalog, switches, request.target.writer);
      request.checksum = ParseChecksum(catalog, switches);
      request.steps = ParseImageSteps(switches);
      request.family = ParseFamily(switches);
      CheckFileKindSwitches(request.load, request.target, request.family, switches);
      const ImageWriter* writer = request.target.writer;
      // A checksum written in, and the image steps, must know which bytes
      // the inputs set.
      request.load.records.dataRanges =
          (writer && writer->readsRanges) || (request.checksum && request.checksum->at) || request.steps.Any();
      // Copied over because ParseChecksum does not look at the overlap switch, which
      // ParseLoadRequest has read.
      if (request.checksum) request.checksum->laterWins = request.load.laterWins;
    } else {
      // A source that reads no records gets its file alone, with a null format and no move;
      // merges, checksum and image steps are not parsed for it.
      request.load.inputs.push_back({state.Settings.InputFile, nullptr, 0});
    }
    request.words = ParseWords(switches);
    const ImageWriter* writer = request.target.writer;
    // Gaps too large to hold are left out where nothing after the load
    // needs the image whole: a writer of the data runs alone, no step that
    // changes the image but a checksum, no sectors a family widens to.
    const uf2::Family* known = request.family ? request.family->Known() : nullptr;
    // A -range: window and wide words rule this out as well. The line has to follow the parsing of
    // steps, family and words, as it reads them all.
    request.load.records.sparse = command.source->readsRecords && writer && writer->sparse &&
                                  !request.load.records.window && !request.steps.Any() && !request.words.Wide() &&
                                  !(known && known->sector);
    // The last address the written checksum covers: four bytes at 0x1FC reach 0x1FF. The sum is
    // made in 64 bits and capped, because four bytes at 0xFFFFFFFE would wrap round to 1 in 32
    // bits.
    if (request.checksum && request.checksum->at)
      request.load.records.reach = static_cast<std::uint32_t>(std::min<std::uint64_t>(
          0xFFFFFFFF, std::uint64_t{*request.checksum->at} + request.checksum->row->bytes - 1));
    if (request.words.Wide() && writer && writer->words == ImageWriter::Words::None)
      throw ConversionError(std::string(kWordSwitch.text) + " applies to the arrays and to " + std::string(kWriteSwitch.text) +
                            "vmem, coe and mif, not to " + std::string(kWriteSwitch.text) + std::string(writer->name));
  } catch (...) {
    request.beforeLoad = std::current_exception();
    return request;
  }
  try {
    // Parsed in a try of their own, so that a bad number is kept apart from errors in the load
    // switches.
    request.perLine = CountOf(ParseInt(state.Settings.ValuesPerLine));
    request.indent = CountOf(ParseInt(state.Settings.Spaces));
  } catch (...) {
    request.numbers = std::current_exception();
    return request;
  }
  // Declarations matter to arrays alone; an image or memory map command is complete here.
  if (!request.target.language) return request;
  try {
    request.declarations = ParseDeclarationOptions(catalog, switches);
    if (request.declarations.object) {
      // Tested before objectFile is set, so a refused combination leaves that mark at its default.
      if (request.words.Wide())
        throw ConversionError(std::string(kWordSwitch.text) + " does not apply to the " + std::string(kObjectSwitch.text) +
                              " form, which holds the image's bytes; " + std::string(kAsmSwitch.text) + " writes words");
      request.objectFile = true;
    }
  } catch (...) {
    // The load, checksum and layout parsed so far stay in the request beside this failure.
    request.declarationsFailure = std::current_exception();
  }
  return request;
}

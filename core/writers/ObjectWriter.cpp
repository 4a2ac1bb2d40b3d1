/*
 * Packs the image's bytes and optional constants into an object file. Object does the work for
 * both entry points: it refuses options that contradict the form, gathers the symbol name, bytes,
 * alignment and section into ObjectContents, and builds the ObjectFile from that. Preview reports
 * its symbol and the byte count, and Write passes it on in chunks.
 */
#include "base/Errors.h"
#include "objects/ObjectFile.h"
#include "writers/ImageWriter.h"

// C's object form: the array and its constants in a relocatable object
// file, which the user's build links without compiling anything. The log
// shows one line; the file is binary and is never appended to.

namespace {

// The object of the request, its options checked.
ObjectFile Object(const RenderInput& in) {
  const DeclarationOptions& options = in.options;
  // The object target must be set before this runs, as it is read through at once.
  const ObjectTarget& target = *options.object;
  const Field obj = Field::Object;
  if (options.literal)
    throw ConversionError(Field::Literal + " and " + obj + " are two forms of the array; give one");
  if (!options.asmTarget.empty())
    throw ConversionError(Field::Asm + " and " + obj + " are two forms of the array; give one");
  if (options.isStatic)
    throw ConversionError(Field::Static + " does not apply to the " + obj +
                          " form: an object file's symbols are global");
  if (!IsCIdentifier(in.name))
    throw ConversionError("'" + in.name + "' is no C identifier; " + obj + " defines a symbol of the array's name");
  if (!options.type.empty() && !IsCharacterType(options.type))
    throw ConversionError(obj + " defines bytes: " + Field::Type +
                          " takes a character type such as uint8_t, not " + options.type);
  if (target.format == ObjectTarget::Format::MachO) CheckMachOSection(obj + target.name, options.section);
  ObjectContents contents;
  contents.name = in.name;
  // A view, not a copy: in.bytes has to outlive contents.
  contents.bytes = std::span<const std::uint8_t>(in.bytes.data(), in.bytes.size());
  contents.size = in.bytes.size();
  // Zero stands for no alignment given and becomes 1.
  contents.align = options.align ? options.align : 1;
  contents.section = options.section;
  if (options.length) contents.constants.emplace_back(in.name + "_length", in.bytes.size());
  if (options.address) contents.constants.emplace_back(in.name + "_address", in.facts.address);
  // The constant's name ends in _crc whichever checksum was chosen.
  if (const auto& sum = in.facts.checksum) contents.constants.emplace_back(in.name + "_crc", sum->value);
  return ObjectFile(target, contents);
}

void Preview(const RenderInput& in, TextLines& out) {
  // Building the object here makes a refused option fail at the preview.
  const ObjectFile object = Object(in);
  out.Add(in.options.object->name + " object: " + object.Symbol() + ", " + std::to_string(in.bytes.size()) + " bytes");
}

// Nothing is kept from the preview, so the object is built and checked again.
void Write(const RenderInput& in, const std::function<void(std::string_view)>& chunk) { Object(in).Write(chunk); }

}  // namespace

const ImageWriter kObjectWriter{.name = "object",
                                .preview = Preview,
                                .write = Write};

// like:'s reading of an object's head, on any bytes; and where it finds a
// target, the object written for it, with the rest of the bytes as the
// array, must be a like: source of the same target itself, and as long as
// its layout said.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Errors.h"
#include "objects/ObjectFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> head(data, size < kLikeBytes ? size : kLikeBytes);
  ObjectTarget target;
  try {
    target = ObjectTargetLike(head, "in.o");
  } catch (const ConversionError&) {
    return 0;
  }
  // The array: what follows the first 64 bytes; its options from them.
  ObjectContents contents;
  contents.name = "Tab";
  if (size > 64) contents.bytes = std::span<const std::uint8_t>(data + 64, size - 64);
  contents.size = contents.bytes.size();
  const std::uint8_t choice = size > 0 ? data[size - 1] : 0;
  contents.align = std::uint32_t{1} << (choice % 14);
  if (choice & 0x10) contents.section = target.format == ObjectTarget::Format::MachO ? "__DATA,__blob" : ".blob_section";
  if (choice & 0x20) contents.constants.emplace_back("Tab_length", contents.size);
  if (choice & 0x40) contents.constants.emplace_back("Tab_crc", 0xFFFFFFFFu);
  std::string written;
  try {
    const ObjectFile object(target, contents);
    object.Write([&written](std::string_view chunk) { written += chunk; });
    if (written.size() != object.FileSize()) std::abort();
  } catch (const ConversionError&) {
    return 0;  // an alignment the format cannot say
  }
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(written.data());
  const ObjectTarget again = ObjectTargetLike(std::span<const std::uint8_t>(bytes, written.size()), "out.o");
  if (again.format != target.format || again.is64 != target.is64 || again.bigEndian != target.bigEndian ||
      again.machine != target.machine || again.flags != target.flags || again.longBytes != target.longBytes)
    std::abort();
  return 0;
}

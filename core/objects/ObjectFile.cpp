/*
 * Builds relocatable ELF, COFF and Mach-O objects around one array. A target comes from the
 * built-in table by name, or from the header of an existing object. The ObjectFile constructor
 * hands target and contents to its format's layout function, which returns the text before and
 * after the array; Write then emits head, array and tail in that order. PlanConstants fixes
 * offsets and padding before anything is written, and WriteConstants follows the same plan, so the
 * two must agree. FieldWriter and NumberAt are the writing and reading sides of one byte-order
 * rule.
 */
#include "objects/ObjectFile.h"

#include <algorithm>

#include "base/Errors.h"
#include "base/Text.h"

namespace {

// ELF machines (e_machine).
constexpr std::uint32_t kEm386 = 3, kEmArm = 40, kEmX8664 = 62, kEmAvr = 83, kEmAarch64 = 183, kEmRiscv = 243;
// ARM's EABI version 5, which GNU tools write and expect of ARM objects.
constexpr std::uint32_t kArmEabi5 = 0x05000000;
// COFF machines.
constexpr std::uint32_t kCoffI386 = 0x14C, kCoffAmd64 = 0x8664, kCoffArm64 = 0xAA64, kCoffArmNt = 0x1C4;
// Mach-O CPU types and subtypes.
constexpr std::uint32_t kMachOX8664 = 0x01000007, kMachOArm64 = 0x0100000C;

using F = ObjectTarget::Format;

const std::vector<ObjectTarget>& Table() {
  // Built on first use and kept until the program ends, so the span and pointers handed out stay
  // valid. The 64-bit PE rows keep longBytes at 4, since unsigned long is 4 bytes on 64-bit
  // Windows.
  static const std::vector<ObjectTarget> table{
      {.name = "elf32-i386", .format = F::Elf, .machine = kEm386},
      {.name = "elf64-x86-64", .format = F::Elf, .is64 = true, .machine = kEmX8664, .longBytes = 8},
      {.name = "elf32-littlearm", .format = F::Elf, .machine = kEmArm, .flags = kArmEabi5},
      {.name = "elf32-bigarm", .format = F::Elf, .bigEndian = true, .machine = kEmArm, .flags = kArmEabi5},
      {.name = "elf64-littleaarch64", .format = F::Elf, .is64 = true, .machine = kEmAarch64, .longBytes = 8},
      {.name = "elf32-littleriscv", .format = F::Elf, .machine = kEmRiscv},
      {.name = "elf64-littleriscv", .format = F::Elf, .is64 = true, .machine = kEmRiscv, .longBytes = 8},
      {.name = "elf32-avr", .format = F::Elf, .machine = kEmAvr},
      {.name = "pe-i386", .format = F::Coff, .machine = kCoffI386, .underscore = true},
      {.name = "pe-x86-64", .format = F::Coff, .is64 = true, .machine = kCoffAmd64},
      {.name = "pe-aarch64-little", .format = F::Coff, .is64 = true, .machine = kCoffArm64},
      {.name = "mach-o-x86-64", .format = F::MachO, .is64 = true, .machine = kMachOX8664, .flags = 3, .longBytes = 8,
       .underscore = true},
      {.name = "mach-o-arm64", .format = F::MachO, .is64 = true, .machine = kMachOArm64, .flags = 0, .longBytes = 8,
       .underscore = true},
  };
  return table;
}

// Callers check that at + n lies within bytes. The bytes 12 34 (hex) read as 0x1234 when big, with
// shifts 8 and 0, and as 0x3412 otherwise.
std::uint64_t NumberAt(std::span<const std::uint8_t> bytes, std::size_t at, unsigned n, bool big) {
  std::uint64_t v = 0;
  for (unsigned i = 0; i < n; ++i) {
    const unsigned shift = 8 * (big ? n - 1 - i : i);
    // Widened before the shift: a byte promotes to int, too narrow for the shifts of an 8-byte
    // field.
    v |= std::uint64_t{bytes[at + i]} << shift;
  }
  return v;
}

// The table's name of a machine, where it has one.
std::string KnownName(const ObjectTarget& like) {
  // Flags and OS ABI are left out of the match, so an object that differs only in those still gets
  // its machine's name.
  for (const ObjectTarget& row : Table())
    if (row.format == like.format && row.is64 == like.is64 && row.bigEndian == like.bigEndian &&
        row.machine == like.machine)
      return row.name;
  return {};
}

}  // namespace

std::span<const ObjectTarget> ObjectTargets() { return Table(); }

const ObjectTarget* FindObjectTarget(std::string_view name) {
  // Only the asked name is lowered, so the table's names must be in lower case to be found.
  const std::string lower = LowerAscii(name);
  for (const ObjectTarget& target : Table())
    if (target.name == lower) return &target;
  return nullptr;
}

ObjectTarget ObjectTargetLike(std::span<const std::uint8_t> head, const std::string& file) {
  auto none = [&](const std::string& why) {
    return ConversionError(file + " is no object file to take the target from: " + why);
  };
  ObjectTarget like;
  // Tested ahead of the formats so that the message can name the remedy; the COFF branch would
  // refuse these bytes with a general one.
  if (head.size() >= 4 && head[0] == 'B' && head[1] == 'C' && head[2] == 0xC0 && head[3] == 0xDE)
    throw none("it is LLVM bitcode (link-time optimisation); compile it with -fno-lto");
  if (head.size() >= 6 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F') {
    // Class and byte order are checked first because the size, place and order of the later fields
    // depend on them.
    if (head[4] != 1 && head[4] != 2) throw none("its ELF class is " + std::to_string(head[4]));
    if (head[5] != 1 && head[5] != 2) throw none("its ELF byte order is " + std::to_string(head[5]));
    like.format = F::Elf;
    like.is64 = head[4] == 2;
    like.bigEndian = head[5] == 2;
    // The full header length, 64 or 52 bytes, covers the reads below, which end at byte 52 or 40.
    if (head.size() < (like.is64 ? 64u : 52u)) throw none("its ELF header is cut short");
    like.osabi = head[7];
    like.machine = static_cast<std::uint32_t>(NumberAt(head, 18, 2, like.bigEndian));
    // Three address-sized fields starting at byte 24 come before the flags: 24 + 3 * 8 = 48 for
    // 64-bit, 24 + 3 * 4 = 36 for 32-bit.
    like.flags = static_cast<std::uint32_t>(NumberAt(head, like.is64 ? 48 : 36, 4, like.bigEndian));
    like.longBytes = like.is64 ? 8 : 4;
  } else if (head.size() >= 32 && NumberAt(head, 0, 4, false) == 0xFEEDFACF) {
    like.format = F::MachO;
    like.is64 = true;
    like.machine = static_cast<std::uint32_t>(NumberAt(head, 4, 4, false));
    // The top byte of a CPU subtype holds capability bits, not the subtype.
    like.flags = static_cast<std::uint32_t>(NumberAt(head, 8, 4, false)) & 0x00FFFFFF;
    like.longBytes = 8;
    like.underscore = true;
    // Its build version, where it says one, so that the link does not
    // warn of objects built for different systems.
    const std::uint64_t commands = NumberAt(head, 16, 4, false);
    std::size_t at = 32;
    // Bounded by the header's count and by the bytes at hand; when neither version command is
    // reached, the target keeps its default platform and versions.
    for (std::uint64_t i = 0; i < commands && at + 8 <= head.size(); ++i) {
      const std::uint64_t cmd = NumberAt(head, at, 4, false), size = NumberAt(head, at + 4, 4, false);
      // A command's size includes its own 8 bytes. A size of 0 would leave the loop reading the
      // same command again.
      if (size < 8) break;
      if (cmd == 0x32 && at + 20 <= head.size()) {
        like.platform = static_cast<std::uint32_t>(NumberAt(head, at + 8, 4, false));
        like.minOs = static_cast<std::uint32_t>(NumberAt(head, at + 12, 4, false));
        like.sdk = static_cast<std::uint32_t>(NumberAt(head, at + 16, 4, false));
        break;
      }
      // The older commands that say a platform's minimum (below macOS
      // 10.14, iOS 12), each one platform of the build version's.
      const std::pair<std::uint64_t, std::uint32_t> versionMins[] = {{0x24, 1}, {0x25, 2}, {0x2F, 3}, {0x30, 4}};
      // Carries the match out of the inner loop, whose own break would not end the walk over the
      // commands.
      bool found = false;
      for (const auto& [command, platform] : versionMins)
        if (cmd == command && at + 16 <= head.size()) {
          like.platform = platform;
          like.minOs = static_cast<std::uint32_t>(NumberAt(head, at + 8, 4, false));
          like.sdk = static_cast<std::uint32_t>(NumberAt(head, at + 12, 4, false));
          found = true;
        }
      if (found) break;
      at += static_cast<std::size_t>(size);
    }
  } else if (head.size() >= 4 && NumberAt(head, 0, 4, false) == 0xFEEDFACE) {
    throw none("32-bit Mach-O is not written");
  } else {
    // COFF: the machine first, or after the big-object header's 0, 0xFFFF.
    // An object's header is 20 bytes with no optional header (a program's
    // has one); the big-object form's 56.
    const bool big = head.size() >= 56 && NumberAt(head, 0, 2, false) == 0 && NumberAt(head, 2, 2, false) == 0xFFFF;
    // The big-object header has its version at byte 4, which puts the machine at 6.
    const std::size_t at = big ? 6 : 0;
    // A head too short gives 0, which is no known machine, so the test below stops before it reads
    // bytes 16 and 17.
    const std::uint32_t machine = head.size() >= 20 ? static_cast<std::uint32_t>(NumberAt(head, at, 2, false)) : 0;
    const bool known = machine == kCoffI386 || machine == kCoffAmd64 || machine == kCoffArm64 || machine == kCoffArmNt;
    if (!known || (!big && NumberAt(head, 16, 2, false) != 0))
      throw none("it begins as no ELF, COFF or 64-bit Mach-O object");
    like.format = F::Coff;
    like.machine = machine;
    like.is64 = machine == kCoffAmd64 || machine == kCoffArm64;
    like.underscore = machine == kCoffI386;
  }
  const std::string known = KnownName(like);
  // 32-bit ARM COFF is accepted but has no row in the table, so it is shown as "machine 452".
  like.name = "like:" + file + " (" + (known.empty() ? "machine " + std::to_string(like.machine) : known) + ")";
  return like;
}

std::uint32_t AbiArrayAlignment(const ObjectTarget& target, std::uint64_t size) {
  // Machine numbers mean something only within their format, hence the pairs.
  const bool x8664 = (target.format == F::Elf && target.machine == kEmX8664) ||
                     (target.format == F::Coff && target.machine == kCoffAmd64) ||
                     (target.format == F::MachO && target.machine == kMachOX8664);
  return x8664 && size >= 16 ? 16 : 1;
}

ConstantsPlan PlanConstants(const ObjectTarget& target, const ObjectContents& contents, std::string_view standardSection,
                            std::uint32_t mostAlign) {
  ConstantsPlan plan;
  // The 1 keeps an alignment of 0 from getting through.
  plan.arrayAlign = std::max({contents.align, AbiArrayAlignment(target, contents.size), std::uint32_t{1}});
  if (mostAlign && plan.arrayAlign > mostAlign)
    throw ConversionError(target.name + " aligns to " + std::to_string(mostAlign) + " bytes at most, not " +
                          std::to_string(plan.arrayAlign));
  plan.arraySection = contents.size;
  if (contents.constants.empty()) return plan;
  for (const auto& constant : contents.constants) plan.bytes += ConstantBytes(target, constant.second);
  // Naming the standard section outright counts as using it, and the constants then stay behind
  // the array.
  plan.separate = !contents.section.empty() && contents.section != standardSection;
  if (plan.separate) return plan;
  const std::uint64_t width = target.longBytes;
  // Offsets within the section are aligned in memory only if the section itself starts on the
  // constants' width.
  plan.arrayAlign = std::max<std::uint32_t>(plan.arrayAlign, target.longBytes);
  // The outer modulo turns a full width into 0. With width 8, a size of 13 gives pad 3 and offset
  // 16, and a size of 16 gives pad 0.
  plan.pad = (width - contents.size % width) % width;
  plan.at = contents.size + plan.pad;
  plan.arraySection = plan.at + plan.bytes.size();
  return plan;
}

// 1 gives 0, 16 gives 4, and 12 rounds up to 4. Expects at most 2^31, the highest bit the shift
// can reach.
unsigned AlignmentLog2(std::uint32_t align) {
  unsigned n = 0;
  while ((std::uint32_t{1} << n) < align) ++n;
  return n;
}

std::uint64_t WriteConstants(FieldWriter& tail, const ConstantsPlan& plan, unsigned align) {
  if (!plan.separate) {
    tail.Zeros(plan.pad);
    tail.Text(plan.bytes);
    return 0;
  }
  if (plan.bytes.empty()) return 0;
  // Padding counts from the file offset, so tail must have been constructed with the offset at
  // which its text begins.
  tail.PadTo(align);
  const std::uint64_t start = tail.Offset();
  tail.Text(plan.bytes);
  return start;
}

std::string ConstantBytes(const ObjectTarget& target, std::uint64_t value) {
  std::string out;
  FieldWriter(out, target.bigEndian).Put(value, target.longBytes);
  return out;
}

// A value wider than the field keeps its low bytes.
void FieldWriter::Put(std::uint64_t v, unsigned bytes) {
  for (unsigned i = 0; i < bytes; ++i) {
    const unsigned shift = 8 * (big_ ? bytes - 1 - i : i);
    // Shifting a 64-bit value by 64 or more is undefined, so the extra bytes of a wider field are
    // written as zeros.
    out_.push_back(static_cast<char>(shift < 64 ? (v >> shift) & 0xFF : 0));
  }
}

// Longer text is cut, and text that fills the width has no NUL after it.
void FieldWriter::Name(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, '\0');
  out_ += field;
}

void FieldWriter::PadTo(std::uint64_t multiple) {
  // Skipping 0 also avoids a division by zero.
  if (multiple > 1) Zeros((multiple - Offset() % multiple) % multiple);
}

// Offsets count the starting text: after a single starting NUL, "ab" lands at 1 and the next name
// at 4. A repeated name is stored again.
std::uint32_t StringTable::Add(std::string_view name) {
  const auto at = static_cast<std::uint32_t>(text_.size());
  text_.append(name);
  text_.push_back('\0');
  return at;
}

// The contents are copied, but their bytes are only a span: the array's memory must live until the
// last Write.
ObjectFile::ObjectFile(const ObjectTarget& target, const ObjectContents& contents) : target_(target), contents_(contents) {
  ObjectLayout layout;
  switch (target.format) {
    case F::Elf: layout = LayOutElf(target, contents); break;
    case F::Coff: layout = LayOutCoff(target, contents); break;
    case F::MachO: layout = LayOutMachO(target, contents); break;
  }
  head_ = std::move(layout.head);
  tail_ = std::move(layout.tail);
  // Every format but 64-bit ELF places its parts by 32-bit offsets.
  const bool wide = target.format == F::Elf && target.is64;
  // Checked after the layout, because FileSize needs the lengths of head_ and tail_.
  if (!wide && FileSize() > 0xFFFFFFFFu)
    throw ConversionError(target.name + " holds files of up to 4 GiB: an array of " + std::to_string(contents.size) +
                          " bytes makes one of " + std::to_string(FileSize()));
}

std::string ObjectFile::Symbol() const { return (target_.underscore ? "_" : "") + contents_.name; }

void ObjectFile::Write(const std::function<void(std::string_view)>& chunk) const {
  chunk(head_);
  // The bytes as they lie, in pieces the store takes at once.
  constexpr std::size_t kPiece = 1 << 20;
  const auto* data = reinterpret_cast<const char*>(contents_.bytes.data());
  // An array of 2.5 MiB goes out in three pieces, the last of half a MiB; an empty one makes no
  // call.
  for (std::size_t at = 0; at < contents_.bytes.size(); at += kPiece)
    chunk(std::string_view(data + at, std::min(kPiece, contents_.bytes.size() - at)));
  chunk(tail_);
}

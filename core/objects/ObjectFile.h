#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// A relocatable object file that holds one array and its constants as
// global read-only data: what an assembler would make of the array's
// source, made directly, so that the user's build only links it.

// The object format and machine an object is made for.
struct ObjectTarget {
  enum class Format { Elf, Coff, MachO };
  std::string name;  // as the log and messages show it
  Format format = Format::Elf;
  bool is64 = false;
  bool bigEndian = false;
  std::uint32_t machine = 0;  // e_machine; COFF's Machine; Mach-O's cputype
  std::uint32_t flags = 0;    // e_flags; Mach-O's cpusubtype
  std::uint8_t osabi = 0;     // ELF's EI_OSABI
  // The ABI's unsigned long, which the constants take.
  unsigned longBytes = 4;
  // C names take a leading underscore (32-bit Windows, Mach-O).
  bool underscore = false;
  // Mach-O's LC_BUILD_VERSION: platform, minimum OS and SDK (X.Y.Z as
  // 0xXXXXYYZZ).
  std::uint32_t platform = 1;
  std::uint32_t minOs = 0x000B0000;
  std::uint32_t sdk = 0x000B0000;
};

// The targets by name, as binary tools spell them.
std::span<const ObjectTarget> ObjectTargets();
// By name, in any case; null when there is none.
const ObjectTarget* FindObjectTarget(std::string_view name);
// The target of an object file a compiler made (ELF, COFF or Mach-O) from
// its first bytes (kLikeBytes at most): its format, class, byte order,
// machine and flags copied. Throws ConversionError naming the file where
// it is none.
constexpr std::size_t kLikeBytes = 65536;
ObjectTarget ObjectTargetLike(std::span<const std::uint8_t> head, const std::string& file);

// What the object holds.
struct ObjectContents {
  std::string name;                  // the array's C name
  std::span<const std::uint8_t> bytes;
  std::uint64_t size = 0;            // bytes.size(), or a size alone to lay out
  std::uint32_t align = 1;           // the array's alignment
  std::string section;               // empty: the format's read-only data
  // The constants after the array, each an unsigned long of the target.
  std::vector<std::pair<std::string, std::uint64_t>> constants;
};

// An object laid out: its size is known before a byte is written, and what
// the format cannot hold (a size past its 32-bit fields, an alignment it
// cannot say, a section name it cannot take) is refused when it is made.
class ObjectFile {
 public:
  // Throws ConversionError for what the target's format cannot hold.
  ObjectFile(const ObjectTarget& target, const ObjectContents& contents);

  // The array's symbol as the linker sees it.
  std::string Symbol() const;
  std::uint64_t FileSize() const { return head_.size() + contents_.size + tail_.size(); }
  // The file in order: the headers, the array's bytes as they are, then
  // the constants and tables.
  void Write(const std::function<void(std::string_view)>& chunk) const;

 private:
  ObjectTarget target_;
  ObjectContents contents_;
  std::string head_;
  std::string tail_;
};

// The pieces each format lays out (ElfObject.cpp, CoffObject.cpp,
// MachObject.cpp): what goes before the array's bytes and what after.
struct ObjectLayout {
  std::string head;
  std::string tail;
};
ObjectLayout LayOutElf(const ObjectTarget& target, const ObjectContents& contents);
ObjectLayout LayOutCoff(const ObjectTarget& target, const ObjectContents& contents);
ObjectLayout LayOutMachO(const ObjectTarget& target, const ObjectContents& contents);

// Where the constants go: after the array in its section, padded to their
// width, or (with a section of the user's) in the format's read-only data.
struct ConstantsPlan {
  bool separate = false;
  std::uint32_t arrayAlign = 1;  // the array's section's alignment
  std::uint64_t pad = 0;         // zeros after the array, before the constants
  std::uint64_t at = 0;          // the first constant's offset in its section
  std::string bytes;             // the constants
  std::uint64_t arraySection = 0;  // the size of the array's section
};
// The least alignment the target's ABI gives an array of `size` bytes:
// x86-64's is 16 from 16 bytes on, and compilers read such an array, declared
// with its size, with aligned vector loads.
std::uint32_t AbiArrayAlignment(const ObjectTarget& target, std::uint64_t size);
// Throws ConversionError for an alignment past `mostAlign` (0: none).
ConstantsPlan PlanConstants(const ObjectTarget& target, const ObjectContents& contents, std::string_view standardSection,
                            std::uint32_t mostAlign = 0);

// Little- or big-endian fields appended to a string that stands at file
// offset `at`.
class FieldWriter {
 public:
  FieldWriter(std::string& out, bool bigEndian, std::uint64_t at = 0) : out_(out), big_(bigEndian), at_(at) {}
  void U8(std::uint64_t v) { Put(v, 1); }
  void U16(std::uint64_t v) { Put(v, 2); }
  void U32(std::uint64_t v) { Put(v, 4); }
  void U64(std::uint64_t v) { Put(v, 8); }
  void Put(std::uint64_t v, unsigned bytes);
  // A fixed-width name field, NUL-padded.
  void Name(std::string_view text, std::size_t width);
  void Text(std::string_view text) { out_.append(text); }
  // Zeros up to the next file offset that is a multiple.
  void PadTo(std::uint64_t multiple);
  void Zeros(std::uint64_t n) { out_.append(n, '\0'); }
  // The file offset of the next byte.
  std::uint64_t Offset() const { return at_ + out_.size(); }

 private:
  std::string& out_;
  bool big_;
  std::uint64_t at_;
};

// A string table: names appended once each, NUL-terminated.
class StringTable {
 public:
  explicit StringTable(std::string start) : text_(std::move(start)) {}
  std::uint32_t Add(std::string_view name);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// The power of two an alignment is (rounded up).
unsigned AlignmentLog2(std::uint32_t align);

// The constants where the plan puts them, in the tail after the array's
// bytes: behind its padding in the array's section, or aligned in their
// own; returns the file offset of their own section's start (0 where they
// follow the array).
std::uint64_t WriteConstants(FieldWriter& tail, const ConstantsPlan& plan, unsigned align);

// The constant's bytes in the target's order.
std::string ConstantBytes(const ObjectTarget& target, std::uint64_t value);

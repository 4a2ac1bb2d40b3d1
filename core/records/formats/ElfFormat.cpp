/*
 * Reads an ELF file held whole in memory and hands the contents of its allocated sections to the
 * ImageBuilder. Scan checks the identification bytes, takes the header fields through Fields, then
 * gathers the loadable segments, which serve only to turn a section's run address into its load
 * address. A pass over the section table then drops, reports or adds each allocated section that
 * is not empty, noting its fate in result.parts. A malformed file ends the scan with a Fault, by
 * which time earlier sections may already be in the builder.
 */
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "base/Rows.h"
#include "base/Text.h"
#include "records/ImageBuilder.h"
#include "records/formats/FormatRows.h"

// ELF files, 32- and 64-bit, either byte order, any machine: the image is
// what a flasher loads, the sections that hold contents and are allocated,
// each at its load address. Sections, not segments: the first loadable
// segment may hold the ELF and program headers, which are no program data.

namespace {

constexpr std::uint32_t kShfAlloc = 0x2;
// Such a section takes up memory but has no bytes in the file, so its offset and size must not be
// used to read any.
constexpr std::uint32_t kShtNobits = 8;
constexpr std::uint32_t kPtLoad = 1;
constexpr std::uint16_t kEmAvr = 83;
// AVR's linker puts RAM, EEPROM, fuses, lock bits and the signature at
// 0x800000 and above in the ELF's addresses: none of it is flash.
constexpr std::uint64_t kAvrFlashEnd = 0x800000;

using Fault = BinaryFormat::Fault;

// The file's fields in its own byte order, every read checked against its
// end.
class Fields {
 public:
  Fields(std::span<const std::uint8_t> file, bool big) : file_(file), big_(big) {}
  std::uint64_t Get(std::uint64_t at, unsigned n, const char* what) const {
    // The position is compared first so that the subtraction cannot wrap below zero.
    if (at > file_.size() || file_.size() - at < n) throw Fault{std::string("the file ends inside ") + what + "."};
    std::uint64_t v = 0;
    for (unsigned i = 0; i < n; ++i) {
      // Takes the most significant byte first in either order: bytes 12 34 give 0x1234 in a
      // big-endian file and 0x3412 in a little-endian one.
      const std::uint8_t b = file_[static_cast<std::size_t>(at + (big_ ? i : n - 1 - i))];
      v = v << 8 | b;
    }
    return v;
  }

 private:
  std::span<const std::uint8_t> file_;
  bool big_;
};

// Both widths of file are widened to 64 bits here, so the code after the reads needs no second
// version.
struct Segment {
  std::uint64_t offset, vaddr, paddr, filesz, memsz;
};

struct Section {
  std::uint32_t nameAt, type;
  std::uint64_t flags, addr, offset, size;
};

// A shell-style pattern: * any text, ? any one character.
bool Matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0, star = std::string_view::npos, from = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      from = t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last star recorded takes in one more character and matching resumes just
      // after it. "*ab" against "aab": the first a matches, b fails on the second a, the star
      // takes the first a, and "ab" then fits the rest.
      p = star + 1;
      t = ++from;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // Pattern left over once the text has ended is a mismatch: ".text?" does not match ".text".
  return p == pattern.size();
}

bool AnyMatches(const std::vector<std::string>& patterns, std::string_view name) {
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) { return Matches(p, name); });
}

class ElfReader final : public BinaryFormat {
 public:
  explicit ElfReader(const ImageOptions& options) : options_(options) {}

 private:
  void Scan(std::span<const std::uint8_t> file, ImageBuilder& sink, ScanResult& result) const override;
  // Held by reference, so the options must outlive the reader; ReadRecords makes and uses its
  // reader within one call.
  const ImageOptions& options_;
};

void ElfReader::Scan(std::span<const std::uint8_t> file, ImageBuilder& sink, ScanResult& result) const {
  const std::uint8_t magic[] = {0x7F, 'E', 'L', 'F'};
  if (file.size() < 4 || !std::equal(magic, magic + 4, file.data()))
    throw Fault{"not an ELF file: it does not begin with 0x7F \"ELF\"."};
  if (file.size() < 16) throw Fault{"the file ends inside the ELF header."};
  const bool wide = file[4] == 2;
  if (file[4] != 1 && file[4] != 2) throw Fault{"its ELF class " + std::to_string(file[4]) + " is neither 32- nor 64-bit."};
  if (file[5] != 1 && file[5] != 2) throw Fault{"its ELF data encoding " + std::to_string(file[5]) + " is neither little- nor big-endian."};
  const Fields f(file, file[5] == 2);
  // Addresses, offsets and sizes are 4 or 8 bytes wide, which shifts the fields after them. The
  // three from offset 24 on end at 36 or 48; flags and header size take 6 more bytes, so phentsize
  // is at 42 or 54.
  const unsigned word = wide ? 8 : 4;
  const char* header = "the ELF header";
  const auto machine = static_cast<std::uint16_t>(f.Get(18, 2, header));
  const std::uint64_t entry = f.Get(24, word, header);
  const std::uint64_t phoff = f.Get(wide ? 32 : 28, word, header);
  const std::uint64_t shoff = f.Get(wide ? 40 : 32, word, header);
  const std::uint64_t phentsize = f.Get(wide ? 54 : 42, 2, header);
  std::uint64_t phnum = f.Get(wide ? 56 : 44, 2, header);
  const std::uint64_t shentsize = f.Get(wide ? 58 : 46, 2, header);
  std::uint64_t shnum = f.Get(wide ? 60 : 48, 2, header);
  std::uint64_t shstrndx = f.Get(wide ? 62 : 50, 2, header);
  if (shoff == 0) throw Fault{"it has no section headers, which name what it holds."};
  const std::uint64_t shMin = wide ? 64 : 40;
  // Larger entries are accepted and stepped over by their stated size. The check also keeps the
  // division below from dividing by zero.
  if (shentsize < shMin) throw Fault{"its section headers are " + std::to_string(shentsize) + " bytes, fewer than " + std::to_string(shMin) + "."};
  // More than 0xFF00 sections, or a name table past that index: the true
  // values are in section 0.
  if (shnum == 0) shnum = f.Get(shoff + (wide ? 32 : 20), word, "the section headers");
  if (shstrndx == 0xFFFF) shstrndx = f.Get(shoff + (wide ? 40 : 24), 4, "the section headers");
  // Dividing the room left, not multiplying the count, keeps a huge count from overflowing. In a
  // file of 1000 bytes with 40-byte headers from offset 600, ten fit and an eleventh is refused.
  if (shnum > file.size() / shMin || shoff > file.size() || (file.size() - shoff) / shentsize < shnum)
    throw Fault{"its " + std::to_string(shnum) + " section headers at offset " + std::to_string(shoff) +
                " lie past the end of the file."};
  // A count too large for its 16-bit field is kept in section 0. It is read only now, once the
  // section table is known to lie inside the file.
  if (phnum == 0xFFFF) phnum = f.Get(shoff + (wide ? 44 : 28), 4, "the section headers");
  std::vector<Segment> loads;
  if (phoff != 0 && phnum != 0) {
    // The entry size is tested first, so the division never sees a zero.
    if (phentsize < (wide ? 56u : 32u) || phoff > file.size() || (file.size() - phoff) / phentsize < phnum)
      throw Fault{"its program headers at offset " + std::to_string(phoff) + " lie past the end of the file."};
    for (std::uint64_t i = 0; i < phnum; ++i) {
      const std::uint64_t at = phoff + i * phentsize;
      const char* ph = "a program header";
      if (f.Get(at, 4, ph) != kPtLoad) continue;
      Segment s{};
      s.offset = f.Get(at + (wide ? 8 : 4), word, ph);
      s.vaddr = f.Get(at + (wide ? 16 : 8), word, ph);
      s.paddr = f.Get(at + (wide ? 24 : 12), word, ph);
      s.filesz = f.Get(at + (wide ? 32 : 16), word, ph);
      s.memsz = f.Get(at + (wide ? 40 : 20), word, ph);
      loads.push_back(s);
    }
  }
  // Where no loadable segment names a physical address, the linker meant
  // none: the sections load where they run.
  const bool physical = std::any_of(loads.begin(), loads.end(), [](const Segment& s) { return s.paddr != 0; });
  // The count was checked against the file's size above, so a false one cannot ask for memory out
  // of proportion to the file.
  std::vector<Section> sections(static_cast<std::size_t>(shnum));
  for (std::uint64_t i = 0; i < shnum; ++i) {
    const std::uint64_t at = shoff + i * shentsize;
    const char* sh = "a section header";
    Section& s = sections[static_cast<std::size_t>(i)];
    s.nameAt = static_cast<std::uint32_t>(f.Get(at, 4, sh));
    s.type = static_cast<std::uint32_t>(f.Get(at + 4, 4, sh));
    s.flags = f.Get(at + 8, word, sh);
    s.addr = f.Get(at + (wide ? 16 : 12), word, sh);
    s.offset = f.Get(at + (wide ? 24 : 16), word, sh);
    s.size = f.Get(at + (wide ? 32 : 20), word, sh);
  }
  std::string_view names;
  // Index 0 means there is no name table. That, or a table that does not fit the file, is no
  // fault: the names stay empty and nameOf falls back to numbers.
  if (shstrndx != 0 && shstrndx < shnum) {
    const Section& table = sections[static_cast<std::size_t>(shstrndx)];
    if (table.type != kShtNobits && table.offset <= file.size() && file.size() - table.offset >= table.size)
      names = std::string_view(reinterpret_cast<const char*>(file.data() + table.offset), static_cast<std::size_t>(table.size));
  }
  auto nameOf = [&](const Section& s, std::uint64_t index) {
    if (s.nameAt < names.size()) {
      const std::string_view rest = names.substr(s.nameAt);
      // A name without a closing NUL runs to the end of the table, never past it.
      return std::string(rest.substr(0, rest.find('\0')));
    }
    // A nameless section 5 becomes "#5", and the keep and drop patterns are matched against that
    // text.
    return std::string(1, '#').append(std::to_string(index));
  };
  std::uint64_t avrLeft = 0, avrSections = 0;
  for (std::uint64_t i = 0; i < shnum; ++i) {
    const Section& s = sections[static_cast<std::size_t>(i)];
    // Sections that are not loaded, such as debug information, and empty ones leave no part
    // behind. The size - 1 further down relies on this.
    if (!(s.flags & kShfAlloc) || s.size == 0) continue;
    const std::string name = nameOf(s, i);
    // Drop wins over keep: with ".text*" kept and ".text.boot" dropped, .text.boot is left out.
    if ((!options_.keepSections.empty() && !AnyMatches(options_.keepSections, name)) ||
        AnyMatches(options_.dropSections, name)) {
      result.parts.push_back({"dropped", name, std::nullopt, {std::to_string(s.size)}});
      continue;
    }
    // The run address stands unless a segment below gives another.
    std::uint64_t lma = s.addr;
    if (physical && s.type != kShtNobits) {
      // The first segment that holds both the section's file offset and its run address decides.
      // The minimum of 1 lets a segment of size zero still match at its very start.
      for (const Segment& seg : loads)
        if (s.offset >= seg.offset && s.offset - seg.offset < std::max<std::uint64_t>(seg.filesz, 1) &&
            s.addr >= seg.vaddr && s.addr - seg.vaddr < std::max<std::uint64_t>(seg.memsz, 1)) {
          // With a segment that runs at 0x20000000 and loads at 0x08004000, a section at
          // 0x20000010 loads at 0x08004010.
          lma = s.addr + seg.paddr - seg.vaddr;
          break;
        }
      // The sum is made in 64 bits; a 32-bit file's addresses are kept to 32.
      if (!wide) lma &= 0xFFFFFFFF;
    }
    if (s.type == kShtNobits) {
      result.parts.push_back({"bss", name, std::nullopt, {HexText(s.addr, 8), std::to_string(s.size)}});
      continue;
    }
    // Tested on the load address, so initialised data that runs in RAM at 0x800100 but loads from
    // flash is kept.
    if (machine == kEmAvr && lma >= kAvrFlashEnd) {
      avrLeft += s.size;
      ++avrSections;
      result.parts.push_back({"avr-ram", name, std::nullopt, {HexText(lma, 8), std::to_string(s.size)}});
      continue;
    }
    // Only sections about to be read are checked, so a dropped one may lie outside the file
    // without stopping the scan.
    if (s.offset > file.size() || file.size() - s.offset < s.size)
      throw Fault{"its section " + name + " (" + std::to_string(s.size) + " bytes at offset " + std::to_string(s.offset) +
                  ") lies past the end of the file."};
    // The last address is compared without adding, which could wrap: at 0xFFFFFFF0, 16 bytes end
    // exactly at 0xFFFFFFFF and pass, 17 do not.
    if (lma > 0xFFFFFFFF || s.size - 1 > 0xFFFFFFFF - lma)
      throw Fault{"its section " + name + " at " + HexText(lma, 8) + " of " + std::to_string(s.size) +
                  " bytes reaches past 0xFFFFFFFF."};
    const auto first = static_cast<std::uint32_t>(lma);
    const auto last = static_cast<std::uint32_t>(lma + s.size - 1);
    result.parts.push_back({"section", name, AddressRange{first, last}, {std::to_string(s.size)}});
    // Sections arrive in table order, not by address; where two overlap, the later one's bytes win
    // in the builder.
    sink.Add(lma, file.data() + s.offset, static_cast<std::size_t>(s.size));
  }
  // Nothing taken, sections with contents left out by name: said, with
  // their names.
  std::string dropped;
  // Only a part of kind "section" counts as taken, so bss or AVR RAM alone does not hold back the
  // note.
  bool taken = false;
  for (const InputPart& part : result.parts) {
    taken = taken || part.kind == "section";
    if (part.kind == "dropped") dropped += (dropped.empty() ? "" : ", ") + part.name;
  }
  if (!taken && !dropped.empty())
    result.notes.push_back({0, Field::Keep + " and " + Field::Drop + " left out every section it holds: " + dropped + ".", true});
  // One note sums up the AVR sections; each also has its own part.
  if (avrSections)
    result.notes.push_back({0, std::to_string(avrLeft) + " bytes of " + std::to_string(avrSections) +
                                   (avrSections == 1 ? " section" : " sections") +
                                   " at 0x800000 and above (AVR's RAM, EEPROM, fuses, lock bits, signature) left out.",
                            true});
  // The start: none where the file names none, as a record file of it has
  // none.
  if (entry != 0 && entry <= 0xFFFFFFFF) result.start = static_cast<std::uint32_t>(entry);
}

// The row is not needed, as the reader works from the options alone.
std::unique_ptr<FormatReader> MakeElf(const ImageOptions& options, const FormatRow&) {
  return std::make_unique<ElfReader>(options);
}

}  // namespace

TABULATRIX_ROW(FormatRow, kElfFormat, 40);
const FormatRow kElfFormat{.name = "elf",
                           .helpText = "elf",
                           .make = MakeElf,
                           .recordsName = "ELF sections",
                           .extensions = ".elf .axf .out"};

#include "objects/ObjectFile.h"

// ELF relocatable: the array's section (and the constants' where a section
// of the user's holds the array), an empty .note.GNU-stack so that no
// program's stack turns executable, the symbols and the section headers
// last. Nothing refers to anything else: there are no relocations.

namespace {

constexpr std::uint32_t kProgbits = 1, kSymtab = 2, kStrtab = 3;
constexpr std::uint64_t kAlloc = 2;
constexpr std::string_view kReadOnly = ".rodata";

struct Section {
  std::uint32_t name = 0;
  std::uint32_t type = 0;
  std::uint64_t flags = 0;
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint32_t link = 0;
  std::uint32_t info = 0;
  std::uint64_t align = 0;
  std::uint64_t entry = 0;
};

}  // namespace

ObjectLayout LayOutElf(const ObjectTarget& target, const ObjectContents& contents) {
  const bool wide = target.is64;
  const unsigned word = wide ? 8 : 4;
  const ConstantsPlan plan = PlanConstants(target, contents, kReadOnly);
  const std::uint64_t headerSize = wide ? 64 : 52;
  // File offsets aligned as an assembler aligns them, within reason: the
  // linker places the section by its alignment, not by its offset.
  const std::uint64_t dataAt = (headerSize + 15) / 16 * 16;

  StringTable names{std::string(1, '\0')};
  std::vector<Section> sections(1);
  Section array;
  array.name = names.Add(contents.section.empty() ? kReadOnly : std::string_view(contents.section));
  array.type = kProgbits;
  array.flags = kAlloc;
  array.offset = dataAt;
  array.size = plan.arraySection;
  array.align = plan.arrayAlign;
  sections.push_back(array);
  const std::uint32_t arrayIndex = 1;
  std::uint32_t constantsIndex = arrayIndex;

  ObjectLayout out;
  FieldWriter tail(out.tail, target.bigEndian, dataAt + contents.size);
  const std::uint64_t constantsAt = WriteConstants(tail, plan, target.longBytes);
  if (plan.separate && !plan.bytes.empty()) {
    Section constants;
    constants.name = names.Add(kReadOnly);
    constants.type = kProgbits;
    constants.flags = kAlloc;
    constants.offset = constantsAt;
    constants.size = plan.bytes.size();
    constants.align = target.longBytes;
    constantsIndex = static_cast<std::uint32_t>(sections.size());
    sections.push_back(constants);
  }
  Section stack;
  stack.name = names.Add(".note.GNU-stack");
  stack.type = kProgbits;
  stack.offset = tail.Offset();
  stack.align = 1;
  sections.push_back(stack);

  // The symbols: the null one, then every one global.
  StringTable symbolNames{std::string(1, '\0')};
  tail.PadTo(word);
  Section symtab;
  symtab.name = names.Add(".symtab");
  symtab.type = kSymtab;
  symtab.offset = tail.Offset();
  symtab.align = word;
  symtab.entry = wide ? 24 : 16;
  symtab.info = 1;  // the first global
  auto symbol = [&](std::uint32_t name, std::uint64_t value, std::uint64_t size, std::uint32_t section) {
    const std::uint8_t info = name == 0 ? 0 : 0x11;  // STB_GLOBAL, STT_OBJECT
    tail.U32(name);
    if (wide) {
      tail.U8(info);
      tail.U8(0);
      tail.U16(section);
      tail.U64(value);
      tail.U64(size);
    } else {
      tail.U32(value);
      tail.U32(size);
      tail.U8(info);
      tail.U8(0);
      tail.U16(section);
    }
  };
  symbol(0, 0, 0, 0);
  symbol(symbolNames.Add(contents.name), 0, contents.size, arrayIndex);
  for (std::size_t i = 0; i < contents.constants.size(); ++i)
    symbol(symbolNames.Add(contents.constants[i].first), plan.at + i * target.longBytes, target.longBytes,
           constantsIndex);
  symtab.size = tail.Offset() - symtab.offset;
  const auto symtabIndex = static_cast<std::uint32_t>(sections.size());
  symtab.link = symtabIndex + 1;
  sections.push_back(symtab);

  // A string table's section, its text placed in the tail; named first, so
  // that the section names' own table holds its name.
  auto strings = [&](std::string_view name, const StringTable& table) {
    Section section;
    section.name = names.Add(name);
    section.type = kStrtab;
    section.offset = tail.Offset();
    section.size = table.Text().size();
    section.align = 1;
    tail.Text(table.Text());
    sections.push_back(section);
  };
  strings(".strtab", symbolNames);
  const auto shstrtabIndex = static_cast<std::uint32_t>(sections.size());
  strings(".shstrtab", names);

  tail.PadTo(word);
  const std::uint64_t headersAt = tail.Offset();
  for (const Section& s : sections) {
    tail.U32(s.name);
    tail.U32(s.type);
    tail.Put(s.flags, word);
    tail.Put(0, word);  // address
    tail.Put(s.offset, word);
    tail.Put(s.size, word);
    tail.U32(s.link);
    tail.U32(s.info);
    tail.Put(s.align, word);
    tail.Put(s.entry, word);
  }

  FieldWriter head(out.head, target.bigEndian);
  head.Text("\x7f" "ELF");
  head.U8(wide ? 2 : 1);
  head.U8(target.bigEndian ? 2 : 1);
  head.U8(1);  // EV_CURRENT
  head.U8(target.osabi);
  head.Name("", 8);
  head.U16(1);  // ET_REL
  head.U16(target.machine);
  head.U32(1);
  head.Put(0, word);  // entry
  head.Put(0, word);  // program headers
  head.Put(headersAt, word);
  head.U32(target.flags);
  head.U16(headerSize);
  head.U16(0);
  head.U16(0);
  head.U16(wide ? 64 : 40);
  head.U16(sections.size());
  head.U16(shstrtabIndex);
  head.PadTo(16);
  return out;
}

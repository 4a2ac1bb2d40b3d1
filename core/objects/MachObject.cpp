#include <algorithm>

#include "objects/ObjectFile.h"

// 64-bit Mach-O object: one segment of every section (as objects have it),
// the build version the linker compares with the program's, and the
// external symbols, sorted by name as the linker looks them up.

namespace {

constexpr std::string_view kReadOnly = "__TEXT,__const";
// The most a Mach-O section's alignment says that linkers take: 2^15.
constexpr std::uint32_t kMostAlign = 32768;

struct Section {
  std::string segment;
  std::string name;
  std::uint64_t address = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::uint32_t align = 1;
};

Section Named(std::string_view both) {
  const std::size_t comma = both.find(',');
  Section s;
  s.segment = std::string(both.substr(0, comma));
  s.name = std::string(both.substr(comma + 1));
  return s;
}

}  // namespace

ObjectLayout LayOutMachO(const ObjectTarget& target, const ObjectContents& contents) {
  const ConstantsPlan plan = PlanConstants(target, contents, kReadOnly, kMostAlign);
  std::vector<Section> sections;
  Section array = Named(contents.section.empty() ? kReadOnly : std::string_view(contents.section));
  array.size = plan.arraySection;
  array.align = plan.arrayAlign;
  sections.push_back(array);
  if (plan.separate && !plan.bytes.empty()) {
    Section constants = Named(kReadOnly);
    constants.size = plan.bytes.size();
    constants.align = target.longBytes;
    constants.address = (array.size + constants.align - 1) / constants.align * constants.align;
    sections.push_back(constants);
  }
  const std::uint64_t commandsSize = (72 + 80 * sections.size()) + 24 + 24 + 80;
  const std::uint64_t dataAt = (32 + commandsSize + 15) / 16 * 16;
  sections[0].offset = dataAt;

  ObjectLayout out;
  FieldWriter tail(out.tail, false, dataAt + contents.size);
  // The segment starts at the file's dataAt, aligned past any section's
  // need, so the constants' file offset is their address's.
  const std::uint64_t constantsAt = WriteConstants(tail, plan, target.longBytes);
  if (sections.size() > 1) sections[1].offset = constantsAt;
  const std::uint64_t dataEnd = tail.Offset();

  // The symbols, by name.
  struct Symbol {
    std::string name;
    std::uint8_t section;
    std::uint64_t address;
  };
  std::vector<Symbol> symbols{{"_" + contents.name, 1, 0}};
  for (std::size_t i = 0; i < contents.constants.size(); ++i)
    symbols.push_back({"_" + contents.constants[i].first, static_cast<std::uint8_t>(plan.separate ? 2 : 1),
                       sections[plan.separate ? 1 : 0].address + plan.at + i * target.longBytes});
  std::sort(symbols.begin(), symbols.end(), [](const Symbol& a, const Symbol& b) { return a.name < b.name; });
  StringTable strings{std::string(1, '\0')};
  tail.PadTo(8);
  const std::uint64_t symbolsAt = tail.Offset();
  for (const Symbol& s : symbols) {
    tail.U32(strings.Add(s.name));
    tail.U8(0x0F);  // N_SECT | N_EXT
    tail.U8(s.section);
    tail.U16(0);
    tail.U64(s.address);
  }
  std::string names = strings.Text();
  names.resize((names.size() + 7) / 8 * 8, '\0');
  const std::uint64_t stringsAt = tail.Offset();
  tail.Text(names);

  FieldWriter head(out.head, false);
  head.U32(0xFEEDFACF);
  head.U32(target.machine);
  head.U32(target.flags);
  head.U32(1);  // MH_OBJECT
  head.U32(4);  // the four commands below
  head.U32(commandsSize);
  head.U32(0x2000);  // MH_SUBSECTIONS_VIA_SYMBOLS: each symbol starts a piece the linker may place
  head.U32(0);
  // LC_SEGMENT_64
  const Section& last = sections.back();
  head.U32(0x19);
  head.U32(72 + 80 * sections.size());
  head.Name("", 16);
  head.U64(0);
  head.U64(last.address + last.size);
  head.U64(dataAt);
  head.U64(dataEnd - dataAt);
  head.U32(7);
  head.U32(7);
  head.U32(sections.size());
  head.U32(0);
  for (const Section& s : sections) {
    head.Name(s.name, 16);
    head.Name(s.segment, 16);
    head.U64(s.address);
    head.U64(s.size);
    head.U32(s.size == 0 ? 0 : s.offset);
    head.U32(AlignmentLog2(s.align));
    head.U32(0);
    head.U32(0);
    head.U32(0);  // S_REGULAR
    head.U32(0);
    head.U32(0);
    head.U32(0);
  }
  // LC_BUILD_VERSION, no tools.
  head.U32(0x32);
  head.U32(24);
  head.U32(target.platform);
  head.U32(target.minOs);
  head.U32(target.sdk);
  head.U32(0);
  // LC_SYMTAB
  head.U32(0x2);
  head.U32(24);
  head.U32(symbolsAt);
  head.U32(symbols.size());
  head.U32(stringsAt);
  head.U32(names.size());
  // LC_DYSYMTAB: every symbol an external definition.
  head.U32(0xB);
  head.U32(80);
  head.U32(0);
  head.U32(0);
  head.U32(0);
  head.U32(symbols.size());
  head.U32(symbols.size());
  for (int i = 0; i < 13; ++i) head.U32(0);
  head.PadTo(16);
  return out;
}

#include "objects/ObjectFile.h"

// COFF object, as MSVC's and MinGW-w64's linkers take it: .rdata sections
// of initialised read-only data with their alignment in the flags, a
// section symbol for each, the external symbols, and the string table that
// holds names longer than eight characters (section names as "/n").

namespace {

constexpr std::uint32_t kInitializedData = 0x40, kRead = 0x40000000;
constexpr std::uint8_t kExternal = 2, kStatic = 3;
constexpr std::string_view kReadOnly = ".rdata";
constexpr std::uint32_t kMostAlign = 8192;

struct Section {
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
  std::uint32_t align = 1;
};

}  // namespace

ObjectLayout LayOutCoff(const ObjectTarget& target, const ObjectContents& contents) {
  const ConstantsPlan plan = PlanConstants(target, contents, kReadOnly, kMostAlign);
  std::vector<Section> sections;
  sections.push_back({contents.section.empty() ? std::string(kReadOnly) : contents.section, plan.arraySection, 0,
                      plan.arrayAlign});
  if (plan.separate && !plan.bytes.empty())
    sections.push_back({std::string(kReadOnly), plan.bytes.size(), 0, target.longBytes});
  const bool feat = target.machine == 0x14C;  // i386: @feat.00 says SafeSEH

  StringTable strings{std::string(4, '\0')};
  const std::uint64_t headersEnd = 20 + 40 * sections.size();
  const std::uint64_t dataAt = (headersEnd + 15) / 16 * 16;
  sections[0].offset = dataAt;

  ObjectLayout out;
  FieldWriter tail(out.tail, false, dataAt + contents.size);
  const std::uint64_t constantsAt = WriteConstants(tail, plan, target.longBytes);
  if (sections.size() > 1) sections[1].offset = constantsAt;
  tail.PadTo(4);
  const std::uint64_t symbolsAt = tail.Offset();
  std::uint32_t symbolCount = 0;
  auto name = [&](std::string_view text) {
    if (text.size() <= 8) {
      tail.Name(text, 8);
    } else {
      tail.U32(0);
      tail.U32(strings.Add(text));
    }
  };
  auto symbol = [&](std::string_view text, std::uint32_t value, std::uint16_t section, std::uint8_t storage,
                    std::uint8_t aux) {
    name(text);
    tail.U32(value);
    tail.U16(section);
    tail.U16(0);  // type: not a function
    tail.U8(storage);
    tail.U8(aux);
    ++symbolCount;
  };
  if (feat) symbol("@feat.00", 1, 0xFFFF, kStatic, 0);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    symbol(sections[i].name, 0, static_cast<std::uint16_t>(i + 1), kStatic, 1);
    // Its auxiliary record: the length, no relocations or line numbers.
    tail.U32(sections[i].size);
    tail.U16(0);
    tail.U16(0);
    tail.U32(0);
    tail.U16(0);
    tail.U8(0);
    tail.Name("", 3);
    ++symbolCount;
  }
  const std::string prefix = target.underscore ? "_" : "";
  symbol(prefix + contents.name, 0, 1, kExternal, 0);
  const auto constantsSection = static_cast<std::uint16_t>(plan.separate ? 2 : 1);
  for (std::size_t i = 0; i < contents.constants.size(); ++i)
    symbol(prefix + contents.constants[i].first, static_cast<std::uint32_t>(plan.at + i * target.longBytes),
           constantsSection, kExternal, 0);

  // The section headers name their long names in the string table, which
  // the symbols' names have started.
  std::vector<std::string> headerNames;
  for (const Section& s : sections) {
    std::string shown = s.name;
    if (shown.size() > 8) shown = std::string(1, '/').append(std::to_string(strings.Add(s.name)));
    headerNames.push_back(std::move(shown));
  }
  std::string table = strings.Text();
  const auto tableSize = static_cast<std::uint32_t>(table.size());
  for (unsigned i = 0; i < 4; ++i) table[i] = static_cast<char>((tableSize >> (8 * i)) & 0xFF);
  tail.Text(table);

  FieldWriter head(out.head, false);
  head.U16(target.machine);
  head.U16(sections.size());
  head.U32(0);  // no time stamp: the same input makes the same object
  head.U32(symbolsAt);
  head.U32(symbolCount);
  head.U16(0);
  head.U16(0);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const Section& s = sections[i];
    head.Name(headerNames[i], 8);
    head.U32(0);
    head.U32(0);
    head.U32(s.size);
    head.U32(s.size == 0 ? 0 : s.offset);
    head.U32(0);
    head.U32(0);
    head.U16(0);
    head.U16(0);
    head.U32(kInitializedData | kRead | ((AlignmentLog2(s.align) + 1) << 20));
  }
  head.PadTo(16);
  return out;
}

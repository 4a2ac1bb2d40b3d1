#include <array>
#include <cstring>
#include <string>

#include "Convert.h"
#include "Errors.h"

namespace {

// The literals that tell a Pascal declaration from a C one.
struct ArrayStyle {
  const char* headerBefore;  // before the name
  const char* headerAfter;   // between the name and n
  const char* headerEnd;     // after n
  const char* open;
  const char* close;
  const char* prefix;        // before the two hex digits
};

constexpr ArrayStyle kPascal{"", " : Array[1..", "] of byte =", "(", ");", "$"};
constexpr ArrayStyle kC{"const unsigned char ", "[", "] =", "{", "};", "0x"};

// One value as eight bytes, ", " prefix and digits first, so each copy is a
// single store; only the value's own width of it counts.
using ValueTable = std::array<std::array<char, 8>, 256>;

ValueTable MakeTable(const char* prefix) {
  static const char kDigits[] = "0123456789ABCDEF";
  ValueTable t{};
  for (int b = 0; b < 256; ++b) {
    std::string s = std::string(", ") + prefix + kDigits[b >> 4] + kDigits[b & 15];
    std::memcpy(t[b].data(), s.data(), s.size());
  }
  return t;
}

void MakeArray(State& state, int spaces, int perLine, const ArrayStyle& style) {
  static const ValueTable pascalTable = MakeTable(kPascal.prefix);
  static const ValueTable cTable = MakeTable(kC.prefix);
  const ValueTable& table = &style == &kPascal ? pascalTable : cTable;
  const std::size_t further = 2 + std::strlen(style.prefix) + 2;  // ", $XX"

  const Bytes& image = state.ByteImage;
  const std::size_t n = image.size();
  const std::size_t indent = spaces > 0 ? static_cast<std::size_t>(spaces) : 0;
  const std::size_t per = perLine > 0 ? static_cast<std::size_t>(perLine) : (n ? n : 1);
  const std::size_t valueLines = (n + per - 1) / per;

  std::string count = std::to_string(n);
  std::string header = std::string(style.headerBefore) + state.ArrayName + style.headerAfter + count + style.headerEnd;
  // Every line: indent and CR LF; values: their width, one comma a line.
  unsigned long long bytes = 0;
  bytes += (3ULL + valueLines) * (indent + 2ULL);
  bytes += header.size() + 2 + 2 + 8;
  bytes += 1ULL * n * further + valueLines;
  EnsureMemoryFor(bytes + (3ULL + valueLines) * sizeof(std::size_t));

  TextLines& out = *state.OutputLines;
  out.Reserve(static_cast<std::size_t>(bytes), 3 + valueLines);
  out.AddIndented(indent, header);
  out.AddIndented(indent, style.open);

  const std::uint8_t* bytesIn = image.data();
  for (std::size_t start = 0; start < n; start += per) {
    std::size_t k = n - start < per ? n - start : per;
    // 8 bytes of slack for the last value's whole table entry, 1 for ','.
    char* p = out.Extend(indent + k * further + 9);
    char* q = p;
    std::memset(q, ' ', indent);
    q += indent;
    std::memcpy(q, table[bytesIn[start]].data() + 2, 6);
    q += further - 2;
    for (std::size_t i = 1; i < k; ++i) {
      std::memcpy(q, table[bytesIn[start + i]].data(), 8);
      q += further;
    }
    if (k == per && start + k < n) *q++ = ',';
    out.Commit(static_cast<std::size_t>(q - p));
    out.EndLine();
  }
  out.AddIndented(indent, style.close);
}

}  // namespace

void MakePasArray(State& state, int spaces, int perLine) { MakeArray(state, spaces, perLine, kPascal); }

void MakeCArray(State& state, int spaces, int perLine) { MakeArray(state, spaces, perLine, kC); }

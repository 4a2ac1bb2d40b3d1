#include <cstring>
#include <string>

#include "Convert.h"
#include "Errors.h"
#include "FileIo.h"

void WriteBinFile(State& state, int spaces, int perLine, const std::string& outputName, bool overwrite) {
  TextLines& out = *state.OutputLines;
  if (outputName.empty()) {
    out.Add("Please define Output-File!");
    return;
  }
  const Bytes& image = state.ByteImage;
  const std::size_t n = image.size();
  const std::size_t indent = spaces > 0 ? static_cast<std::size_t>(spaces) : 0;
  const std::size_t per = perLine > 0 ? static_cast<std::size_t>(perLine) : (n ? n : 1);
  const std::size_t previewLines = (n + per - 1) / per;
  const std::string header = "Binary-File[1.." + std::to_string(n) + "] :";

  unsigned long long bytes = (3ULL + previewLines) * (indent + 2ULL) + header.size() + 3 + n;
  EnsureMemoryFor(bytes + (3ULL + previewLines) * sizeof(std::size_t));
  out.Reserve(static_cast<std::size_t>(bytes), 3 + previewLines);

  auto addLine = [&](const void* text, std::size_t size) {
    char* p = out.Extend(indent + size);
    std::memset(p, ' ', indent);
    if (size) std::memcpy(p + indent, text, size);
    out.Commit(indent + size);
    out.EndLine();
  };
  addLine(header.data(), header.size());
  addLine("(", 1);
  for (std::size_t start = 0; start < n; start += per)
    addLine(image.data() + start, n - start < per ? n - start : per);
  addLine(");", 2);

  StoreFile(outputName, overwrite, {std::string_view(reinterpret_cast<const char*>(image.data()), n)});
}

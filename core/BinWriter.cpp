/*
 * Turns the loaded image into a binary file and a framed preview of it. The preview goes to
 * OutputLines first and the file is stored last, both from the same image bytes. Memory is checked
 * before either is begun.
 */
#include <string>

#include "Convert.h"
#include "Errors.h"
#include "OutputStore.h"

void WriteBinFile(State& state, int spaces, int perLine, const std::string& outputName, bool overwrite) {
  TextLines& out = *state.OutputLines;
  if (outputName.empty()) {
    out.Add("Please define Output-File!");
    return;
  }
  const Bytes& image = state.ByteImage;
  const std::size_t n = image.size();
  const std::size_t indent = spaces > 0 ? static_cast<std::size_t>(spaces) : 0;
  // Without a positive perLine the preview is one line; the 1 keeps an empty image from dividing
  // by zero below.
  const std::size_t per = perLine > 0 ? static_cast<std::size_t>(perLine) : (n ? n : 1);
  // Rounds up: 20 bytes at 8 a line give 3 lines.
  const std::size_t previewLines = (n + per - 1) / per;
  const std::string header = "Binary-File[1.." + std::to_string(n) + "] :";

  unsigned long long bytes = (3ULL + previewLines) * (indent + 2ULL) + header.size() + 3 + n;
  EnsureMemoryFor(bytes + (3ULL + previewLines) * sizeof(std::size_t));
  out.Reserve(static_cast<std::size_t>(bytes), 3 + previewLines);

  const std::string_view raw(reinterpret_cast<const char*>(image.data()), n);
  out.AddIndented(indent, header);
  out.AddIndented(indent, "(");
  const std::size_t firstPreview = out.Count();
  for (std::size_t start = 0; start < n; start += per) out.AddIndented(indent, raw.substr(start, per));
  out.MarkRaw(firstPreview, out.Count());
  out.AddIndented(indent, ");");

  StoreFile(outputName, overwrite, {raw});
}

#include "stages/Stages.h"

#include "store/OutputStore.h"

bool Render(const Target& target, const Bytes& bytes, const ImageFacts& facts, const RenderRequest& request,
            TextLines& out) {
  const RenderInput input{bytes, facts, request.indent, request.perLine, request.name, request.options};
  if (target.language) {
    target.language->render(input, out);
    return true;
  }
  // An image is a file: without a name there is nowhere to put it.
  if (request.outputFile.empty()) {
    out.Add("Please define Output-File!");
    return false;
  }
  target.writer->preview(input, out);
  return true;
}

void SaveOutputFile(const TextLines& lines, const std::string& fileName, bool overwrite) {
  if (fileName.empty()) return;
  OutputStore store(fileName, overwrite);
  lines.WriteText("\r\n", [&store](std::string_view chunk) { store.Write(chunk); });
  store.Write("\r\n");
  store.Commit();
}

void Deliver(const Target& target, const TextLines& lines, const Bytes& bytes, const ImageFacts& facts,
             const Delivery& delivery, const std::function<void(const TextLines&)>& standardOutput) {
  if (target.writer) {
    OutputStore store(delivery.file, delivery.overwrite);
    target.writer->write(bytes, facts, [&store](std::string_view chunk) { store.Write(chunk); });
    store.Commit();
    return;
  }
  if (!delivery.file.empty())
    SaveOutputFile(lines, delivery.file, delivery.overwrite);
  else if (standardOutput)
    standardOutput(lines);
}

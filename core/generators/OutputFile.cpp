/*
 * Streams the output lines chunk by chunk into an OutputStore, committing last; an empty file name
 * writes nothing.
 */
#include "generators/Generators.h"
#include "store/OutputStore.h"

void SaveOutputFile(const State& state, const std::string& fileName, bool overwrite) {
  if (fileName.empty()) return;
  OutputStore store(fileName, overwrite);
  state.OutputLines->WriteText("\r\n", [&store](std::string_view chunk) { store.Write(chunk); });
  store.Write("\r\n");
  store.Commit();
}

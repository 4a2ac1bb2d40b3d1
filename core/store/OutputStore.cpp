#include "store/OutputStore.h"

void StoreFile(const std::string& name, bool overwrite, std::initializer_list<std::string_view> chunks) {
  OutputStore store(name, overwrite);
  for (std::string_view chunk : chunks) store.Write(chunk);
  store.Commit();
}

#include <new>
#include <utility>

#include "loaders/Loaders.h"
#include "loaders/InputFile.h"
#include "platform/System.h"

bool LoadBinFile(State& state, const std::string& fileName) {
  bool failed = !sys::IsExistingFile(fileName);
  std::uint64_t size = 0;
  if (!failed) {
    InputFile file(fileName);
    if (!file.IsRegular()) {
      // A pipe or a device has no size to take: it is read once, to its end.
      PageBuffer buffer;
      std::size_t got = ReadToEnd(file, buffer);
      state.ByteImage.Adopt(std::move(buffer), got);
      state.ImageAddress = 0;
      return true;
    }
    size = file.Size();
    try {
      if (size > SIZE_MAX) throw std::bad_alloc();
      state.ByteImage.Reallocate(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      failed = true;
    }
  }
  if (!failed) {
    InputFile file(fileName);
    std::uint8_t* image = state.ByteImage.data();
    std::size_t filled = 0;
    while (filled < size) {
      std::size_t got = file.Read(image + filled, static_cast<std::size_t>(size) - filled);
      if (got == 0) break;
      filled += got;
    }
    // One more read past the known size, as a read that fails there must be
    // seen too; what a grown file adds is not stored.
    if (filled == size) {
      std::uint8_t probe[1];
      file.Read(probe, sizeof probe);
    }
    // A file that shrank in the meantime yields the bytes it still has.
    state.ByteImage.Truncate(filled);
    state.ImageAddress = 0;
  }
  if (failed) state.OutputLines->Add("Error while Load-Bin-File");
  return !failed;
}

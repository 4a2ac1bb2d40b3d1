#include <new>
#include <utility>

#include "loaders/Loaders.h"
#include "loaders/InputFile.h"
#include "platform/System.h"

namespace {

bool Fail(State& state, std::string note) {
  state.OutputLines->Add("Error while Load-Bin-File");
  state.Notes.lines.push_back(std::move(note));
  return false;
}

}  // namespace

// The file is opened twice: once to size the image, where a size that
// memory cannot hold is the loader's own failure line, once to fill it.
bool LoadBinFile(State& state, const std::string& fileName) {
  if (!sys::IsExistingFile(fileName)) return Fail(state, MissingInputNote(fileName));
  PageBuffer buffer;
  {
    InputFile file(fileName);
    if (!file.IsRegular()) {
      // A pipe or a device has no size to take: it is read once, to its end.
      std::size_t got = ReadToEnd(file, buffer);
      state.ByteImage.Adopt(std::move(buffer), got);
      state.ImageAddress = 0;
      return true;
    }
    const std::uint64_t size = file.Size();
    try {
      if (size > SIZE_MAX) throw std::bad_alloc();
      buffer.Reserve(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      return Fail(state, fileName + ": Out of memory.");
    }
  }
  // The size was a first guess: files in /proc say 0, sysfs ones 4096, and a
  // file may grow or shrink meanwhile. The image is what the reads give, to
  // the end.
  InputFile file(fileName);
  std::size_t got = ReadToEnd(file, buffer);
  state.ByteImage.Adopt(std::move(buffer), got);
  state.ImageAddress = 0;
  return true;
}

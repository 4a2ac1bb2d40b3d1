#include <algorithm>
#include <new>
#include <utility>

#include "loaders/InputFile.h"
#include "loaders/Loaders.h"
#include "platform/System.h"

namespace {

Loaded Fail(Failure failure) {
  Loaded result;
  result.failure = std::move(failure);
  return result;
}

Loaded Done(PageBuffer&& buffer, std::size_t size, const std::string& fileName) {
  Loaded result;
  result.bytes.Adopt(std::move(buffer), size);
  InputAccount input{fileName, "bin", 0, size, 0, {}, {}};
  if (size > 0) {
    // Bytes past the 32-bit space have no address a record could name.
    const AddressRange range{0, static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 0x100000000) - 1)};
    result.facts.data.push_back(range);
    input.data.push_back(range);
  }
  result.facts.inputs.push_back(std::move(input));
  return result;
}

}  // namespace

// The file is opened twice: once to size the image, so that a size memory
// cannot hold is the loader's own failure before any byte is read,
// and once to fill it.
Loaded LoadBinFile(const std::string& fileName) {
  if (!sys::IsExistingFile(fileName)) return Fail(MissingInput(fileName));
  PageBuffer buffer;
  {
    InputFile file(fileName);
    if (!file.IsRegular()) {
      // A pipe or a device has no size to take: it is read once, to its end.
      std::size_t got = ReadToEnd(file, buffer);
      return Done(std::move(buffer), got, fileName);
    }
    const std::uint64_t size = file.Size();
    try {
      if (size > SIZE_MAX) throw std::bad_alloc();
      buffer.Reserve(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
      return Fail({.file = fileName, .reason = "Out of memory."});
    }
  }
  // The size was a first guess: files in /proc say 0, sysfs ones 4096, and a
  // file may grow or shrink meanwhile. The image is what the reads give, to
  // the end.
  InputFile file(fileName);
  std::size_t got = ReadToEnd(file, buffer);
  return Done(std::move(buffer), got, fileName);
}

namespace {

Loaded LoadBinary(const LoadRequest& request) { return LoadBinFile(request.inputs.front().name); }

}  // namespace

const Source kBinarySource{"bin", false, LoadBinary, "Error while Load-Bin-File"};

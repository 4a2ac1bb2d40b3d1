/*
 * Wraps a system input handle for the lifetime of an object and drains it into a growable buffer.
 * The name stays with the handle because the size and read calls and the too-large error all take
 * it.
 */
#include "loaders/InputFile.h"

#include <cstring>
#include <new>

#include "base/Errors.h"
#include "memory/MemoryGuard.h"
#include "platform/System.h"

InputFile::InputFile(const std::string& name) : name_(name) {
  sys::OpenedInput opened = sys::OpenInput(name);
  fd_ = opened.handle;
  regular_ = opened.regular;
}

InputFile::~InputFile() { sys::CloseInput(fd_); }

std::uint64_t InputFile::Size() const { return sys::InputSize(fd_, name_); }

std::size_t InputFile::Read(void* buffer, std::size_t n) { return sys::ReadInput(fd_, buffer, n, name_); }

std::size_t ReadToEnd(InputFile& file, PageBuffer& buffer, std::size_t size) {
  for (;;) {
    if (size == buffer.Capacity()) {
      char probe[4096];
      const std::size_t got = file.Read(probe, sizeof probe);
      if (got == 0) return size;
      // Capacity 0 asks for 1 MiB, 1 MiB asks for 2 MiB; either way the new room exceeds the 4096
      // probe bytes.
      std::size_t more = buffer.Capacity() < (1U << 20) ? (1U << 20) : buffer.Capacity() * 2;
      // An input that never ends stops here, not when memory is gone.
      try {
        EnsureMemoryFor(more);
        buffer.Reserve(more);
      } catch (const OutOfMemoryError&) {
        throw InputTooLarge(file.Name());
      } catch (const std::bad_alloc&) {
        throw InputTooLarge(file.Name());
      }
      // The probe has already consumed these bytes from the file, so they must be stored before
      // the next read.
      std::memcpy(buffer.Data() + size, probe, got);
      size += got;
    }
    // There is room left here, so a result of 0 means the end, not a zero-length request.
    std::size_t got = file.Read(buffer.Data() + size, buffer.Capacity() - size);
    if (got == 0) return size;
    size += got;
  }
}

OutOfMemoryError InputTooLarge(const std::string& name) {
  return OutOfMemoryError(name, "the input is larger than half of the memory still free (or of the address space a limit leaves)");
}

Failure MissingInput(const std::string& name) {
  Failure failure;
  failure.file = name;
  // An empty name is answered before the system is asked about it.
  if (name.empty()) {
    failure.reason = "no input file is named; " + Field::InputFile + "NAME names it.";
    return failure;
  }
  const int error = sys::MissingFileError(name);
  failure.reason = error == sys::kIsFolder ? "Is a folder." : ConsoleErrorMessage(InOutError(error, name));
  return failure;
}

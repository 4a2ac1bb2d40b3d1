/*
 * Provides system services on POSIX: console output, input files, an estimate of free memory and
 * page-level blocks. An input goes through OpenInput, InputSize, ReadInput and CloseInput, with
 * the caller holding the descriptor and passing the name along so that errors can show it. Failed
 * input and output calls throw InOutError with errno, whereas the page functions answer with
 * nullptr or false. The caller also keeps the size of a mapped block, since remapping and
 * unmapping ask for it. Two functions outside the namespace turn error numbers into text.
 */
#include "platform/System.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>

#include "base/Errors.h"

namespace sys {

const char* const kConsoleLineBreak = "\n";

// With the signal ignored, a write past the file size limit fails with EFBIG, which can be
// reported; the default action would end the process.
void PrepareProcess() { ::signal(SIGXFSZ, SIG_IGN); }

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // Skips the program's name. With argc 0 the range is empty, where an offset of 1 would start
  // past its end.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void WriteStandard(int stream, std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  // write may take part of the bytes: if 4 of 10 go out, data moves on by 4 and 6 remain. Empty
  // input makes no call.
  while (size > 0) {
    const int fd = stream == 2 ? STDERR_FILENO : STDOUT_FILENO;
    ssize_t put = ::write(fd, data, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      // Non-blocking, as the caller left it: wait until it takes more.
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        pollfd ready{fd, POLLOUT, 0};
        // Waits without a time limit. A poll that fails for another reason than a signal falls
        // through to the throw, which then reports poll's errno.
        if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
      }
      throw InOutError(errno, stream == 2 ? "standard error" : "standard output");
    }
    data += put;
    size -= static_cast<std::size_t>(put);
  }
}

bool IsExistingFile(const std::string& name) {
  struct stat st;
  // stat follows symbolic links, so a dangling link does not count. Pipes and devices do: only
  // folders are ruled out.
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

void TakeNoSignals() {
  // The mask holds for the calling thread and is inherited by threads it starts afterwards; a
  // signal to the process goes to a thread that has it unblocked.
  sigset_t all;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

int MissingFileError(const std::string& name) {
  struct stat st;
  if (name.empty()) return ENOENT;
  if (::stat(name.c_str(), &st) != 0) return errno;
  // Something other than a folder may have appeared by now; the result is an error code even then.
  return S_ISDIR(st.st_mode) ? kIsFolder : ENOENT;
}

OpenedInput OpenInput(const std::string& name) {
  int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw InOutError(errno, name);
  struct stat st;
  // A read-only open succeeds on a folder and the first read would fail, so folders are turned
  // away here.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    throw InOutError(error, name);
  }
  return {fd, S_ISREG(st.st_mode)};
}

std::uint64_t InputSize(Handle file, const std::string& name) {
  struct stat st;
  if (::fstat(static_cast<int>(file), &st) != 0) throw InOutError(errno, name);
  // A pipe or device cannot tell its size in advance, so 0 means unknown as well as empty.
  return S_ISREG(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::size_t ReadInput(Handle file, void* buffer, std::size_t n, const std::string& name) {
  for (;;) {
    ssize_t got = ::read(static_cast<int>(file), buffer, n);
    // 0 is the end of the input. A count below n is not: a pipe hands over what it has.
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw InOutError(errno, name);
  }
}

void CloseInput(Handle file) {
  if (file >= 0) ::close(static_cast<int>(file));
}

namespace {

unsigned long long SystemMemory() {
  std::ifstream info("/proc/meminfo");
  std::string key;
  unsigned long long kib = 0;
  std::string unit;
  while (info >> key >> kib >> unit)
    if (key == "MemAvailable:") return kib * 1024;
  // Without a MemAvailable line the whole physical memory stands in, which is more than is free.
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0)
    return static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize);
  // Unknown counts as unlimited, so an address space limit in AvailableMemory still wins the
  // comparison.
  return ~0ULL;
}

}  // namespace

unsigned long long AvailableMemory() {
  // A process limited to less address space than the machine has free can
  // have no more than that.
  unsigned long long available = SystemMemory();
  struct rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < available)
    available = limit.rlim_cur;
  return available;
}

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

}  // namespace

std::size_t PageBlock() { return kHugePage; }

void AdviseHugePages(void* data, std::size_t bytes) {
#ifdef MADV_HUGEPAGE
  // Rounded inwards to whole huge pages: a block from 1 to 7 MiB is advised from 2 to 6 MiB, and
  // one that holds no whole huge page not at all.
  auto begin = RoundUp(reinterpret_cast<std::size_t>(data), kHugePage);
  auto end = (reinterpret_cast<std::size_t>(data) + bytes) / kHugePage * kHugePage;
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

bool PopulatePages(void* data, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
  // Takes the pages now and leaves their contents alone. A kernel that does not know this advice
  // gives false, and the pages then come at first touch.
  return ::madvise(data, bytes, MADV_POPULATE_WRITE) == 0;
#else
  (void)data;
  (void)bytes;
  return false;
#endif
}

void* MapPages(std::size_t bytes) {
  std::size_t size = RoundUp(bytes, kHugePage);
  // One huge page more than needed, so the block can start on a huge page
  // boundary.
  void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  char* start = reinterpret_cast<char*>(RoundUp(reinterpret_cast<std::size_t>(raw), kHugePage));
  // Both ends are trimmed. With raw at 3 MiB and a size of 4 MiB, start is 4 MiB, and 1 MiB goes
  // back on each side.
  std::size_t before = static_cast<std::size_t>(start - static_cast<char*>(raw));
  if (before) ::munmap(raw, before);
  if (kHugePage - before) ::munmap(start + size, kHugePage - before);
  AdviseHugePages(start, size);
  return start;
}

void* RemapPages(void* block, std::size_t oldBytes, std::size_t newBytes) {
#ifdef MREMAP_MAYMOVE
  // On failure the old block stays mapped and is still the caller's. On success the old address
  // may no longer be valid, and a moved block need not start on a huge page boundary.
  void* p = ::mremap(block, oldBytes, newBytes, MREMAP_MAYMOVE);
  return p == MAP_FAILED ? nullptr : p;
#else
  (void)block;
  (void)oldBytes;
  (void)newBytes;
  return nullptr;
#endif
}

void UnmapPages(void* block, std::size_t bytes) { ::munmap(block, bytes); }

}  // namespace sys

std::string IoErrorText(int errorCode) {
  switch (errorCode) {
    case ENOENT:
      return "File not found";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY:
    case EEXIST:
      return "File access denied";
    case ENOSPC:
    case EDQUOT:
      return "Disk full";
    case EMFILE:
    case ENFILE:
      return "Too many open files";
    default:
      return "I/O error " + std::to_string(errorCode);
  }
}

// Words for codes that IoErrorText shows as a bare number; empty when there are none.
std::string IoErrorWords(int errorCode) {
  switch (errorCode) {
    case ENAMETOOLONG: return "file name too long";
    case ELOOP: return "too many symbolic links";
    case EFBIG: return "file too large";
    case ENOTDIR: return "a part of the path is not a folder";
    case EIO: return "input/output error";
    case EBUSY: return "device or resource busy";
    case EAGAIN: return "resource temporarily unavailable";
    case EBADF: return "not open";
    case ENXIO: return "no such device or address";
    case ENODEV: return "no such device";
    case EXDEV: return "another file system";
    case EMLINK: return "too many links";
    case EINVAL: return "invalid argument";
    case EOVERFLOW: return "value too large";
    case ENOMEM: return "out of memory";
    case ESPIPE: return "the file cannot seek";
    case EPIPE: return "broken pipe";
    case EOPNOTSUPP: return "not supported by the file system";
    case ENOLCK: return "no locks available";
    case ESTALE: return "stale file handle";
    case EINTR: return "interrupted";
    default: return {};
  }
}

/*
 * Provides the system services through the Windows API, with text in UTF-8 on the program's side
 * and UTF-16 in the calls. A file name passes through FileName right before it is used, which
 * keeps it as it is or gives it the long form. Open inputs travel as a HANDLE cast to an integer,
 * and a failed call throws InOutError with a Windows error code, which the two functions at the
 * end put into words. Huge page advice, populating and remapping are declined, so callers have to
 * manage without them.
 */
#include "platform/System.h"

#include <cstring>

#include "base/Errors.h"
#include "platform/CommandLine.h"
#include "platform/Win32.h"

namespace sys {

namespace win32 {

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  for (UINT page : {static_cast<UINT>(CP_UTF8), static_cast<UINT>(CP_ACP)}) {
    // The strict flag makes UTF-8 fail on an invalid byte, so the loop moves on to the ANSI page.
    // Without it such bytes would become U+FFFD and the second page would not be tried. A lone
    // byte E9 is such a case, a letter in many ANSI pages.
    DWORD flags = page == CP_UTF8 ? MB_ERR_INVALID_CHARS : 0;
    // Called without a buffer for the length, then again to fill it. As the size is given
    // explicitly, n counts no terminating null.
    int n = ::MultiByteToWideChar(page, flags, text.data(), size, nullptr, 0);
    if (n <= 0) continue;
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    ::MultiByteToWideChar(page, flags, text.data(), size, wide.data(), n);
    return wide;
  }
  // Neither page could decode the text: the result looks the same as for an empty name.
  return {};
}

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // With flags 0 a lone surrogate comes out as U+FFFD, so such a name does not survive the way
  // there and back.
  int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  if (n > 0) ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, utf8.data(), n, nullptr, nullptr);
  return utf8;
}

namespace {

std::wstring Full(const std::wstring& wide) {
  // Without room the call returns the length including the null, and with room the length without
  // it, hence the resize: C:\a asks for 5 and then returns 4. A name that cannot be resolved is
  // used as given.
  DWORD n = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (n == 0) return wide;
  std::wstring full(n, L'\0');
  n = ::GetFullPathNameW(wide.c_str(), n, full.data(), nullptr);
  full.resize(n);
  return full;
}

bool HasLongForm(const std::wstring& wide) { return wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\"); }

// Room for the store's ".tbx-XXXXXX" beside the file.
constexpr std::size_t kShortEnough = MAX_PATH - 20;

}  // namespace

std::wstring LongForm(const std::wstring& full) {
  if (HasLongForm(full)) return full;
  // \\srv\share\a becomes \\?\UNC\srv\share\a, and C:\a becomes \\?\C:\a. Behind this prefix
  // Windows resolves neither "." and ".." nor forward slashes, so the name has to be a full one
  // already.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

std::wstring FileName(const std::string& name) {
  std::wstring wide = Wide(name);
  if (HasLongForm(wide)) return wide;
  // Decided on the whole name: a short one under a deep current folder is
  // long too.
  std::wstring full = Full(wide);
  // MAX_PATH is 260, so a full name of up to 239 characters leaves the given name as it is,
  // relative or not; from 240 on the long form is used.
  return full.size() < kShortEnough ? wide : LongForm(full);
}

std::wstring FullFileName(const std::string& name) {
  std::wstring wide = Wide(name);
  if (HasLongForm(wide)) return wide;
  std::wstring full = Full(wide);
  return full.size() < kShortEnough ? full : LongForm(full);
}

}  // namespace win32

using win32::FileName;

const char* const kConsoleLineBreak = "\r\n";

void PrepareProcess() {
  // A build server has no one to answer "insert a disk" or a crash dialog.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX | SEM_NOGPFAULTERRORBOX);
}

namespace {

// UTF-16 as UTF-8, a lone surrogate as the three bytes a character of its
// number would take (ED A0 to ED BF, which valid UTF-8 never holds), so that
// an argument holding one can be told.
std::string Wtf8(const std::wstring& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned c = text[i];
    // A high half with a low half after it is one character: D83D DE00 gives 10000 + (3D << 10) +
    // 200 = 1F600 in hex, and ++i consumes the second half. A half without its partner keeps its
    // number and takes the three-byte branch.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF)
      c = 0x10000 + ((c - 0xD800) << 10) + (unsigned{text[++i]} - 0xDC00);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      // The lead byte holds the upper bits and each following byte six more: U+00E9 gives C3 A9.
      out += static_cast<char>(0xC0 | c >> 6);
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | c >> 12);
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | c >> 18);
      out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

std::vector<std::string> ProgramArguments(int, char**) {
  // The command line as typed, in UTF-16: argv has it in the ANSI code
  // page, where letters outside it are lost.
  std::vector<std::string> args = SplitCommandLine(Wtf8(::GetCommandLineW()));
  // The first entry is the program itself. The check is needed because erasing from an empty
  // vector is undefined.
  if (!args.empty()) args.erase(args.begin());
  // A lone surrogate has no UTF-8 form: the argument would name another
  // file. Refused, shown with U+FFFD in its place.
  for (const std::string& arg : args) {
    std::string shown;
    bool lone = false;
    for (std::size_t i = 0; i < arg.size(); ++i) {
      // In valid UTF-8 the byte after ED is at most 9F (U+D7FF is ED 9F BF), so A0 or above can
      // only be a surrogate written by Wtf8. It takes three bytes: i += 2 and the loop's own step.
      const bool surrogate = static_cast<unsigned char>(arg[i]) == 0xED && i + 2 < arg.size() &&
                             static_cast<unsigned char>(arg[i + 1]) >= 0xA0;
      if (!surrogate) {
        shown += arg[i];
        continue;
      }
      shown += "\xEF\xBF\xBD";
      i += 2;
      lone = true;
    }
    if (lone)
      throw InOutError("The argument holds a lone surrogate (half of a UTF-16 pair), which no name can carry exactly",
                       shown);
  }
  return args;
}

void WriteStandard(int stream, std::string_view bytes) {
  HANDLE out = ::GetStdHandle(stream == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  const char* name = stream == 2 ? "standard error" : "standard output";
  // A process without a console can get null here. That is no failed call and sets no error code,
  // so one is supplied.
  if (out == nullptr || out == INVALID_HANDLE_VALUE) throw InOutError(ERROR_INVALID_HANDLE, name);
  const char* data = bytes.data();
  std::size_t size = bytes.size();
  while (size > 0) {
    // At most 1 MiB a call, which also keeps the count within a DWORD: 2.5 MiB go out as 1, 1 and
    // 0.5.
    DWORD step = size < (1U << 20) ? static_cast<DWORD>(size) : (1U << 20);
    DWORD put = 0;
    if (!::WriteFile(out, data, step, &put, nullptr)) throw InOutError(static_cast<int>(::GetLastError()), name);
    // A write that succeeds without taking anything would repeat for ever, so it ends as a full
    // disk.
    if (put == 0) throw InOutError(ERROR_DISK_FULL, name);
    data += put;
    size -= put;
  }
}

bool IsExistingFile(const std::string& name) {
  if (name.empty()) return false;
  DWORD attributes = ::GetFileAttributesW(FileName(name).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The console's stop requests come on a thread of their own.
void TakeNoSignals() {}

int MissingFileError(const std::string& name) {
  if (name.empty()) return ERROR_FILE_NOT_FOUND;
  DWORD attributes = ::GetFileAttributesW(FileName(name).c_str());
  // The system's own reason is kept, such as ERROR_PATH_NOT_FOUND when a folder on the way does
  // not exist.
  if (attributes == INVALID_FILE_ATTRIBUTES) return static_cast<int>(::GetLastError());
  return attributes & FILE_ATTRIBUTE_DIRECTORY ? kIsFolder : ERROR_FILE_NOT_FOUND;
}

OpenedInput OpenInput(const std::string& name) {
  // Sharing everything lets other programs write, rename or delete the file meanwhile, and lets
  // the open succeed on a file that another program holds open for writing. A folder needs no
  // check of its own: without FILE_FLAG_BACKUP_SEMANTICS the open fails with access denied.
  HANDLE file = ::CreateFileW(FileName(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw InOutError(static_cast<int>(::GetLastError()), name);
  return {reinterpret_cast<Handle>(file), ::GetFileType(file) == FILE_TYPE_DISK};
}

std::uint64_t InputSize(Handle file, const std::string& name) {
  HANDLE h = reinterpret_cast<HANDLE>(file);
  // A pipe or console has no size to ask for; 0 stands for unknown, as in the POSIX version.
  if (::GetFileType(h) != FILE_TYPE_DISK) return 0;
  LARGE_INTEGER size;
  if (!::GetFileSizeEx(h, &size)) throw InOutError(static_cast<int>(::GetLastError()), name);
  return static_cast<std::uint64_t>(size.QuadPart);
}

std::size_t ReadInput(Handle file, void* buffer, std::size_t n, const std::string& name) {
  // n can exceed a DWORD in a 64-bit process. With the cap at 1 GiB a large request comes back
  // short, so callers read on until 0.
  DWORD step = n < (1U << 30) ? static_cast<DWORD>(n) : (1U << 30);
  DWORD got = 0;
  if (::ReadFile(reinterpret_cast<HANDLE>(file), buffer, step, &got, nullptr)) return got;
  DWORD error = ::GetLastError();
  // The writer of a pipe closed it: that is the input's end.
  if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return 0;
  throw InOutError(static_cast<int>(error), name);
}

void CloseInput(Handle file) {
  // -1 is INVALID_HANDLE_VALUE as an integer; closing it does nothing.
  if (file != -1) ::CloseHandle(reinterpret_cast<HANDLE>(file));
}

unsigned long long AvailableMemory() {
  MEMORYSTATUSEX status;
  // The call fails unless the structure's size is set first. A failure counts as unlimited memory.
  status.dwLength = sizeof status;
  if (!::GlobalMemoryStatusEx(&status)) return ~0ULL;
  // A 32-bit address space may be the tighter limit.
  return status.ullAvailPhys < status.ullAvailVirtual ? status.ullAvailPhys : status.ullAvailVirtual;
}

std::size_t PageBlock() { return std::size_t{64} << 10; }

void AdviseHugePages(void*, std::size_t) {}

bool PopulatePages(void*, std::size_t) { return false; }

void* MapPages(std::size_t bytes) {
  // Reserved and committed in one step. The pages read as zero, and nullptr reports a failure.
  return ::VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
}

// Tells the caller that nothing was resized: the old block is untouched and still has to be
// unmapped.
void* RemapPages(void*, std::size_t, std::size_t) { return nullptr; }

// MEM_RELEASE demands a size of 0 and the address that VirtualAlloc returned, so a block can only
// be freed whole.
void UnmapPages(void* block, std::size_t) { ::VirtualFree(block, 0, MEM_RELEASE); }

}  // namespace sys

std::string IoErrorText(int errorCode) {
  switch (errorCode) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return "File not found";
    case ERROR_ACCESS_DENIED:
      return "File access denied";
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
      return "Disk full";
    case ERROR_TOO_MANY_OPEN_FILES:
      return "Too many open files";
    default:
      return "I/O error " + std::to_string(errorCode);
  }
}

// Covers codes that IoErrorText gives as a bare number; an empty result means there are no words
// for the code.
std::string IoErrorWords(int errorCode) {
  switch (errorCode) {
    case ERROR_INVALID_NAME: return "the name is not valid";
    case ERROR_BAD_PATHNAME: return "the path is not valid";
    case ERROR_FILENAME_EXCED_RANGE: return "file name too long";
    case ERROR_DIRECTORY: return "the folder name is not valid";
    case ERROR_SHARING_VIOLATION: return "the file is in use";
    case ERROR_LOCK_VIOLATION: return "the file is locked";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return "the file exists";
    case ERROR_INVALID_DRIVE: return "no such drive";
    case ERROR_WRITE_PROTECT: return "the medium is write-protected";
    case ERROR_NOT_READY: return "the device is not ready";
    case ERROR_BAD_NETPATH: return "network path not found";
    case ERROR_BAD_NET_NAME: return "network name not found";
    case ERROR_FILE_TOO_LARGE: return "file too large";
    case ERROR_BROKEN_PIPE: return "broken pipe";
    case ERROR_NO_DATA: return "the pipe is being closed";
    case ERROR_PIPE_NOT_CONNECTED: return "no program reads the pipe";
    case ERROR_NOT_SUPPORTED: return "not supported";
    case ERROR_INVALID_PARAMETER: return "invalid parameter";
    case ERROR_CANT_RESOLVE_FILENAME: return "too many symbolic links";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return "out of memory";
    case ERROR_NOT_SAME_DEVICE: return "another drive";
    case ERROR_DEV_NOT_EXIST: return "the device does not exist";
    case ERROR_BAD_DEV_TYPE: return "the device type is not valid";
    case ERROR_INVALID_HANDLE: return "invalid handle";
    case ERROR_CRC: return "data error (cyclic redundancy check)";
    default: return {};
  }
}

// The output store's steps on Windows (StoreSystem.h): a staging file
// beside the target under a short name, MoveFileExW for a new file,
// ReplaceFileW for an overwrite, LockFileEx on one byte far beyond the text
// for taking turns, a backup that deletes itself on close for writing in
// place, and the console's handler for Ctrl+C, Ctrl+Break and closing the
// console.

#include "platform/StoreSystem.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "platform/StagingName.h"
#include "platform/Win32.h"

namespace sys::store {

const Error kTooBig = ERROR_FILE_TOO_LARGE, kNoRoom = ERROR_DISK_FULL,
            kExists = ERROR_ALREADY_EXISTS, kIsFolderError = ERROR_DIRECTORY;
// The console's handler runs on a thread of its own.
const bool kStopsOnOtherThread = true;

namespace {

using win32::FileName;
using win32::FullFileName;
using win32::LongForm;

HANDLE H(File file) { return reinterpret_cast<HANDLE>(file); }
File F(HANDLE handle) { return handle == INVALID_HANDLE_VALUE ? kNoFile : reinterpret_cast<File>(handle); }

// Far beyond the end of any file, so the lock stops no one reading or
// writing the text itself.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kStep = 1U << 20;

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// A new file `<folder>.tbx-XXXXXX` that no one else has; its name goes to
// `path` when asked for.
HANDLE CreateUnique(const Name& folder, DWORD access, DWORD share, DWORD flags, Name* path, Error& error) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix = StagingSuffix();
    Name name = folder + L".tbx-" + Name(suffix.begin(), suffix.end());
    HANDLE h = ::CreateFileW(name.c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      if (path) *path = name;
      return h;
    }
    error = static_cast<Error>(::GetLastError());
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// Renames `from` over `to` even while others hold `to` open, as on POSIX:
// the old file loses its name at once. Needs Windows 10; false elsewhere.
bool RenameOverOpenFile(const Name& from, const Name& to) {
  HANDLE file = ::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const Name full = LongForm(to);
  std::vector<char> buffer(sizeof(FILE_RENAME_INFO) + full.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(full.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, full.c_str(), (full.size() + 1) * sizeof(wchar_t));
  // The class FileRenameInfoEx, which older headers do not name.
  constexpr auto kRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);
  BOOL done = ::SetFileInformationByHandle(file, kRenameInfoEx, info, static_cast<DWORD>(buffer.size()));
  ::CloseHandle(file);
  return done;
}

bool ReplaceOrMove(const Name& path, const Name& target) {
  return ::ReplaceFileW(target.c_str(), path.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) ||
         ::MoveFileExW(path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

}  // namespace

Look LookAt(const std::string& name) {
  if (name.empty()) return {Kind::Refused, ERROR_PATH_NOT_FOUND};
  const DWORD attributes = ::GetFileAttributesW(FullFileName(name).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return {Kind::Refused, kIsFolderError};
    // A device may have attributes too (CON): what the opened handle is,
    // the system says.
    HANDLE probe = ::CreateFileW(FileName(name).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    const bool device = probe != INVALID_HANDLE_VALUE && ::GetFileType(probe) != FILE_TYPE_DISK;
    if (probe != INVALID_HANDLE_VALUE) ::CloseHandle(probe);
    return {device ? Kind::Stream : Kind::Regular};
  }
  const DWORD error = ::GetLastError();
  if (error == ERROR_FILE_NOT_FOUND) return {Kind::Missing};
  // Devices (NUL, CON, COM1) have no attributes but open.
  HANDLE probe = ::CreateFileW(FileName(name).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  // Where the open fails too, its code is the one to give: the look-up's
  // may name something else (a device name in a missing folder).
  const DWORD opened = probe == INVALID_HANDLE_VALUE ? ::GetLastError() : 0;
  const bool device = probe != INVALID_HANDLE_VALUE && ::GetFileType(probe) != FILE_TYPE_DISK;
  if (probe != INVALID_HANDLE_VALUE) ::CloseHandle(probe);
  return device ? Look{Kind::Stream} : Look{Kind::Refused, static_cast<Error>(opened ? opened : error)};
}

Error TargetOf(const std::string& name, Name& target) {
  target = FullFileName(name);
  return 0;
}

// The folder part of a name with its last separator ("C:\out\", "C:", or
// empty for the current folder).
Name FolderOf(const Name& target) {
  Name::size_type end = target.find_last_of(L"\\/:");
  return end == Name::npos ? Name() : target.substr(0, end + 1);
}

std::string Shown(const Name& name) { return win32::Utf8(name); }

File OpenStream(const std::string& name, bool, Error& error) {
  // By the name as given, for writing only: the console (CON) refuses
  // reading and writing together, and is the console only by that name.
  HANDLE h = ::CreateFileW(FileName(name).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) error = static_cast<Error>(::GetLastError());
  return F(h);
}

Opened OpenLocked(const std::string& name, const Name& target, bool, File& file, long long& size, Error& error) {
  // A device that has attributes after all is written as it comes.
  HANDLE probe = ::CreateFileW(FileName(name).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  if (probe != INVALID_HANDLE_VALUE && ::GetFileType(probe) != FILE_TYPE_DISK) {
    file = F(probe);
    return Opened::kStream;
  }
  if (probe != INVALID_HANDLE_VALUE) ::CloseHandle(probe);
  // A file: read too, for the copy of its old text.
  HANDLE h = ::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    if (::GetLastError() != ERROR_FILE_NOT_FOUND) error = static_cast<Error>(::GetLastError());
    return Opened::kChanged;
  }
  OVERLAPPED where{};
  where.OffsetHigh = kLockOffsetHigh;
  // A file system without locks is still written, unlocked.
  (void)::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where);
  BY_HANDLE_FILE_INFORMATION held, now;
  HANDLE again = ::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  bool same = ::GetFileInformationByHandle(h, &held) && again != INVALID_HANDLE_VALUE &&
              ::GetFileInformationByHandle(again, &now) && SameFile(held, now);
  if (again != INVALID_HANDLE_VALUE) ::CloseHandle(again);
  LARGE_INTEGER length;
  if (!same || !::GetFileSizeEx(h, &length)) {
    ::CloseHandle(h);
    return Opened::kChanged;
  }
  file = F(h);
  size = length.QuadPart;
  return Opened::kOpen;
}

File CreateStaging(const Name& folder, Name& path, Error& error) {
  return F(CreateUnique(folder, GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, FILE_ATTRIBUTE_NORMAL, &path,
                        error));
}

File CreateScratch(const Name& folder, Error& error) {
  return F(CreateUnique(folder, GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr, error));
}

Name ScratchFolder() {
  // Asked for its length first: a TMP longer than the old path limit is
  // not cut, and one the system cannot give is no folder at all (the
  // store then takes the target's).
  const DWORD need = ::GetTempPathW(0, nullptr);
  if (need == 0) return Name();
  Name folder(need, L'\0');
  const DWORD n = ::GetTempPathW(need, folder.data());
  if (n == 0 || n >= need) return Name();
  folder.resize(n);
  return folder;
}

Error WriteAt(File file, const char* data, std::size_t size, long long at) {
  // At the end: a disk file through the offset that means its end; a
  // device or pipe as it comes.
  const bool stream = at == kAtEnd && ::GetFileType(H(file)) != FILE_TYPE_DISK;
  while (size > 0) {
    DWORD step = size < kStep ? static_cast<DWORD>(size) : kStep;
    OVERLAPPED where{};
    where.Offset = at == kAtEnd ? 0xFFFFFFFF : static_cast<DWORD>(at);
    where.OffsetHigh = at == kAtEnd ? 0xFFFFFFFF : static_cast<DWORD>(at >> 32);
    DWORD put = 0;
    if (!::WriteFile(H(file), data, step, &put, stream ? nullptr : &where)) return static_cast<Error>(::GetLastError());
    if (put == 0) return ERROR_DISK_FULL;
    data += put;
    if (at != kAtEnd) at += put;
    size -= put;
  }
  return 0;
}

Error ReadAt(File file, char* data, std::size_t size, long long at, std::size_t& got) {
  OVERLAPPED where{};
  where.Offset = static_cast<DWORD>(at);
  where.OffsetHigh = static_cast<DWORD>(at >> 32);
  DWORD n = 0;
  got = 0;
  if (!::ReadFile(H(file), data, size < kStep ? static_cast<DWORD>(size) : kStep, &n, &where)) {
    const DWORD error = ::GetLastError();
    return error == ERROR_HANDLE_EOF ? 0 : static_cast<Error>(error);
  }
  got = n;
  return 0;
}

Error CutBack(File file, long long size) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = size;
  return ::SetFileInformationByHandle(H(file), FileEndOfFileInfo, &end, sizeof end) ? 0
                                                                                    : static_cast<Error>(::GetLastError());
}

void RemoveName(const NameChar* path) { ::DeleteFileW(path); }

Error CloseReporting(File& file) {
  if (file == kNoFile) return 0;
  const BOOL closed = ::CloseHandle(H(file));
  file = kNoFile;
  return closed ? 0 : static_cast<Error>(::GetLastError());
}

Error InstallNew(File, Name& path, const Name& target) {
  if (::MoveFileExW(path.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    path.clear();
    return 0;
  }
  const DWORD error = ::GetLastError();
  return error == ERROR_FILE_EXISTS ? kExists : static_cast<Error>(error);
}

Error Replace(File& staging, Name& path, const Name& target, File& targetFile) {
  // The replacement is closed to take the target's place; the target stays
  // open and locked until it has. ReplaceFileW keeps the old file's
  // attributes, security and streams.
  Close(staging);
  BOOL done = ::ReplaceFileW(target.c_str(), path.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
  const Error error = done ? 0 : static_cast<Error>(::GetLastError());
  // Where the system will not replace a file that is still open (the lock
  // keeps it open), a rename with POSIX semantics does (Windows 10 on).
  if (!done) done = RenameOverOpenFile(path, target);
  if (!done) done = ::MoveFileExW(path.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!done) {
    // Last, without the lock: a run that takes it meanwhile holds the old
    // file open, and then this replacement fails rather than lose its text.
    Close(targetFile);
    done = ReplaceOrMove(path, target);
  }
  if (!done) return error;
  path.clear();
  return 0;
}

// The system carries a file's attributes, security and streams itself;
// what the store must know is its number of names.
struct Identity {
  DWORD links = 1;
};

void IdentityDeleter::operator()(Identity* identity) const { delete identity; }

Identity* ReadIdentity(File file, Error& error) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(H(file), &info)) {
    error = static_cast<Error>(::GetLastError());
    return nullptr;
  }
  return new Identity{info.nNumberOfLinks};
}

bool HasOtherNames(const Identity& identity) { return identity.links > 1; }
Lost CarryIdentity(const Identity&, File) { return nullptr; }
bool FolderTakesReplacements(const Name&) { return true; }
Lost CanRestoreAfterWriting(File, const Identity&) { return nullptr; }
Lost RestoreAfterWriting(File, const Identity&) { return nullptr; }
bool CannotCutBack(File) { return false; }
Error PrepareWholeAppend(File, long long, long long) { return 0; }

// Stop requests: the console's handler runs on a thread the system makes,
// which holds the console's lock while it runs. The roll-back is handed to
// a thread of this program's own, made with the handler, which takes the
// lock every step of a store holds, so it never sees a step half done: a
// handler that waited for that lock itself would wait for ever on a step
// that waits for the console's.
namespace {

std::recursive_mutex gStepLock;
void (*gRollBackAll)() = nullptr;
int gArmed = 0;
HANDLE gStopAsked = nullptr;

DWORD WINAPI StopThread(void*) {
  ::WaitForSingleObject(gStopAsked, INFINITE);
  // No step runs from here on; with no store open nothing is undone.
  gStepLock.lock();
  if (gArmed > 0 && gRollBackAll) gRollBackAll();
  // The status a Ctrl+C ends a console program with; the lock stays held,
  // so nothing more is written.
  ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return 0;
}

BOOL WINAPI OnConsoleStop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  ::SetEvent(gStopAsked);
  // Closing the console ends the process once this returns: the stop
  // thread ends it first.
  if (event == CTRL_CLOSE_EVENT) ::Sleep(INFINITE);
  return TRUE;
}

}  // namespace

Held::Held() { gStepLock.lock(); }
Held::~Held() { gStepLock.unlock(); }

void PrepareInterrupts(void (*rollBackAll)()) {
  static std::once_flag installed;
  std::call_once(installed, [rollBackAll] {
    gRollBackAll = rollBackAll;
    gStopAsked = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = gStopAsked ? ::CreateThread(nullptr, 0, StopThread, nullptr, 0, nullptr) : nullptr;
    // Without its thread a stop request is the system's: it ends the
    // program at once, as it does where no store is open.
    if (!thread) return;
    ::CloseHandle(thread);
    ::SetConsoleCtrlHandler(OnConsoleStop, TRUE);
  });
}

void ArmInterrupts() { ++gArmed; }
void DisarmInterrupts() { --gArmed; }

}  // namespace sys::store

#include "store/OutputStore.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "base/Errors.h"
#include "platform/StagingName.h"
#include "platform/Win32.h"

// The store on Windows. As on POSIX: a new or replaced file is never seen
// half written under its own name, an append is cut back, a file written in
// place gets its old content back, and Ctrl+C (or closing the console) rolls
// the store back before the program ends. Runs take turns through
// LockFileEx on one byte far beyond any real data, so readers of the file
// are never blocked.

namespace {

using sys::win32::FileName;
using sys::win32::FullFileName;
using sys::win32::LongForm;

// Far beyond the end of any file, so the lock stops no one reading or
// writing the text itself.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;

enum UndoKind { kNothing, kCutBack, kRestore };

struct Undo {
  bool used = false;
  UndoKind kind = kNothing;
  HANDLE file = INVALID_HANDLE_VALUE;
  HANDLE backup = INVALID_HANDLE_VALUE;
  long long size = 0;
  std::wstring tempPath;  // a staging file to remove, or empty
};

constexpr int kSlots = 8;
Undo gUndo[kSlots];
int gUsed = 0;

bool SetSize(HANDLE file, long long size) {
  FILE_END_OF_FILE_INFO end;
  end.EndOfFile.QuadPart = size;
  return ::SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
}

// Writes everything at `at`; 0 or the error code. Steps of 1 MiB keep the
// answer to Ctrl+C prompt.
DWORD WriteAt(HANDLE file, const char* p, std::size_t left, long long at) {
  while (left > 0) {
    DWORD step = left < (1U << 20) ? static_cast<DWORD>(left) : (1U << 20);
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD put = 0;
    if (!::WriteFile(file, p, step, &put, &where)) return ::GetLastError();
    if (put == 0) return ERROR_DISK_FULL;
    p += put;
    at += put;
    left -= put;
  }
  return 0;
}

// Held by the program around every step of a store and by the console's
// handler thread while it rolls back, so the handler never sees a step half
// done.
std::mutex gUndoLock;

// Copies all of `from` to `to` at `at`; 0 or the error code. With
// `stepLocked`, each step of 1 MiB is taken under the undo lock, as the
// store's own writes are (the handler, which holds it, copies without).
DWORD CopyAll(HANDLE from, HANDLE to, long long at, bool stepLocked = false) {
  std::vector<char> buf(1 << 20);
  for (long long offset = 0;;) {
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(offset);
    where.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    if (!::ReadFile(from, buf.data(), static_cast<DWORD>(buf.size()), &got, &where)) {
      DWORD error = ::GetLastError();
      if (error == ERROR_HANDLE_EOF) return 0;
      return error;
    }
    if (got == 0) return 0;
    std::unique_lock<std::mutex> step(gUndoLock, std::defer_lock);
    if (stepLocked) step.lock();
    if (DWORD error = WriteAt(to, buf.data(), got, at + offset)) return error;
    offset += got;
  }
}

void UndoSlot(Undo& u) {
  if (u.kind == kCutBack) SetSize(u.file, u.size);
  if (u.kind == kRestore && CopyAll(u.backup, u.file, 0) == 0) SetSize(u.file, u.size);
  if (!u.tempPath.empty()) ::DeleteFileW(u.tempPath.c_str());
  u.kind = kNothing;
  u.tempPath.clear();
}

BOOL WINAPI OnConsoleStop(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
  // Runs on its own thread, holding the console's lock: the undo lock waits
  // for the step in progress, and no step may wait for the console's lock.
  gUndoLock.lock();
  if (gUsed == 0) {
    // No store open: the system's own handling ends the program.
    gUndoLock.unlock();
    return FALSE;
  }
  for (Undo& u : gUndo)
    if (u.used) UndoSlot(u);
  // The status a Ctrl+C ends a console program with; the lock stays held,
  // so nothing more is written.
  ::TerminateProcess(::GetCurrentProcess(), STATUS_CONTROL_C_EXIT);
  return TRUE;
}

// The folder part of a name with its last separator ("C:\out\", "C:", or
// empty for the current folder).
std::wstring FolderPrefix(const std::wstring& name) {
  std::wstring::size_type end = name.find_last_of(L"\\/:");
  return end == std::wstring::npos ? std::wstring() : name.substr(0, end + 1);
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// A new file `<folder>.tbx-XXXXXX` that no one else has; its name goes to
// `path` when asked for. INVALID_HANDLE_VALUE with the error on failure.
HANDLE CreateUnique(const std::wstring& folder, DWORD access, DWORD share, DWORD flags, std::wstring* path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string suffix = StagingSuffix();
    std::wstring name = folder + L".tbx-" + std::wstring(suffix.begin(), suffix.end());
    HANDLE h = ::CreateFileW(name.c_str(), access, share, nullptr, CREATE_NEW, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      if (path) *path = name;
      return h;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS && ::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return INVALID_HANDLE_VALUE;
}

// Renames `from` over `to` even while others hold `to` open, as on POSIX:
// the old file loses its name at once. Needs Windows 10; false elsewhere.
bool RenameOverOpenFile(const std::wstring& from, const std::wstring& to) {
  HANDLE file = ::CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::wstring full = LongForm(to);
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

}  // namespace

class OutputStore::Impl {
 public:
  Impl(const std::string& name, bool overwrite);
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();

  void Write(std::string_view chunk);
  void Commit();

 private:
  enum class Plan { New, Append, Replace, InPlace, Stream };

  void Open();
  bool LockExisting();
  void PlanOverwrite();
  void CommitNew();
  void InstallStaging();
  HANDLE CreateStaging();
  [[noreturn]] void Fail(DWORD error) { throw InOutError(static_cast<int>(error), name_); }
  void Arm(UndoKind kind);
  void Disarm();
  void CloseAll();

  std::string name_;
  bool overwrite_;
  Plan plan_ = Plan::New;
  std::wstring target_;
  HANDLE file_ = INVALID_HANDLE_VALUE;     // the target, locked
  HANDLE staging_ = INVALID_HANDLE_VALUE;  // the new content beside it
  HANDLE backup_ = INVALID_HANDLE_VALUE;   // the old content, while writing in place
  std::wstring tempPath_;
  long long startSize_ = 0;
  long long written_ = 0;
  int undo_ = -1;
  bool committed_ = false;
};

OutputStore::OutputStore(const std::string& name, bool overwrite) : impl_(std::make_unique<Impl>(name, overwrite)) {}
OutputStore::~OutputStore() = default;
void OutputStore::Write(std::string_view chunk) { impl_->Write(chunk); }
void OutputStore::Commit() { impl_->Commit(); }

OutputStore::Impl::Impl(const std::string& name, bool overwrite)
    : name_(name), overwrite_(overwrite), target_(FullFileName(name)) {
  try {
    Open();
  } catch (...) {
    Disarm();
    CloseAll();
    throw;
  }
}

OutputStore::Impl::~Impl() {
  if (!committed_) Disarm();
  CloseAll();
}

void OutputStore::Impl::Open() {
  if (name_.empty()) Fail(ERROR_PATH_NOT_FOUND);
  // A file that is replaced between opening and locking is looked at anew.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    DWORD attributes = ::GetFileAttributesW(target_.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
      DWORD error = ::GetLastError();
      if (error != ERROR_FILE_NOT_FOUND) {
        // Devices (NUL, CON, COM1) have no attributes but open.
        if (LockExisting() && plan_ == Plan::Stream) return;
        Fail(error);
      }
      plan_ = Plan::New;
      staging_ = CreateStaging();
      if (staging_ == INVALID_HANDLE_VALUE) Fail(::GetLastError());
      Arm(kNothing);
      return;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) Fail(ERROR_ACCESS_DENIED);
    if (!LockExisting()) continue;
    if (plan_ == Plan::Stream) return;
    if (overwrite_) {
      PlanOverwrite();
    } else {
      plan_ = Plan::Append;
      Arm(kCutBack);
    }
    return;
  }
  Fail(ERROR_SHARING_VIOLATION);
}

bool OutputStore::Impl::LockExisting() {
  // Opened for writing first, by the name as given: the console (CON)
  // refuses reading and writing together, and is the console only by that
  // name, not as \\.\CON. Devices (NUL, CON) and pipes are written as they
  // come.
  file_ = ::CreateFileW(FileName(name_).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ != INVALID_HANDLE_VALUE && ::GetFileType(file_) != FILE_TYPE_DISK) {
    plan_ = Plan::Stream;
    return true;
  }
  // A file: read too, for the copy of its old text.
  if (file_ != INVALID_HANDLE_VALUE) ::CloseHandle(file_);
  file_ = ::CreateFileW(target_.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return false;
    Fail(error);
  }
  OVERLAPPED where{};
  where.OffsetHigh = kLockOffsetHigh;
  // A file system without locks is still written, unlocked.
  (void)::LockFileEx(file_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where);
  BY_HANDLE_FILE_INFORMATION held, now;
  if (!::GetFileInformationByHandle(file_, &held)) Fail(::GetLastError());
  HANDLE again = ::CreateFileW(target_.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  bool same = again != INVALID_HANDLE_VALUE && ::GetFileInformationByHandle(again, &now) && SameFile(held, now);
  if (again != INVALID_HANDLE_VALUE) ::CloseHandle(again);
  LARGE_INTEGER size;
  if (!same || !::GetFileSizeEx(file_, &size)) {
    ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    return false;
  }
  startSize_ = size.QuadPart;
  return true;
}

HANDLE OutputStore::Impl::CreateStaging() {
  return CreateUnique(FolderPrefix(target_), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, FILE_ATTRIBUTE_NORMAL,
                      &tempPath_);
}

void OutputStore::Impl::PlanOverwrite() {
  BY_HANDLE_FILE_INFORMATION info;
  if (!::GetFileInformationByHandle(file_, &info)) Fail(::GetLastError());
  // A replacement would leave the file's other names with the old text.
  if (info.nNumberOfLinks == 1) {
    staging_ = CreateStaging();
    if (staging_ != INVALID_HANDLE_VALUE) {
      plan_ = Plan::Replace;
      Arm(kNothing);
      return;
    }
  }
  // In place: the old content is saved before the first byte changes, in a
  // file that vanishes with the process whatever ends it.
  wchar_t folder[MAX_PATH + 1];
  DWORD n = ::GetTempPathW(MAX_PATH + 1, folder);
  backup_ = CreateUnique(n ? std::wstring(folder, n) : FolderPrefix(target_), GENERIC_READ | GENERIC_WRITE | DELETE, 0,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (backup_ == INVALID_HANDLE_VALUE) Fail(::GetLastError());
  if (DWORD error = CopyAll(file_, backup_, 0)) Fail(error);
  plan_ = Plan::InPlace;
  Arm(kRestore);
}

// The console handler is set once for the process and never taken away:
// setting or removing it takes the console's lock, which the handler's
// thread holds while it waits for the undo lock.
void InstallConsoleHandler() {
  static std::once_flag installed;
  std::call_once(installed, [] { ::SetConsoleCtrlHandler(OnConsoleStop, TRUE); });
}

void OutputStore::Impl::Arm(UndoKind kind) {
  InstallConsoleHandler();
  std::lock_guard<std::mutex> held(gUndoLock);
  if (undo_ < 0) {
    for (int i = 0; i < kSlots; ++i)
      if (!gUndo[i].used) {
        undo_ = i;
        break;
      }
    if (undo_ < 0) return;
    ++gUsed;
    gUndo[undo_].used = true;
  }
  Undo& u = gUndo[undo_];
  u.file = file_;
  u.backup = backup_;
  u.size = startSize_;
  u.tempPath = tempPath_;
  u.kind = kind;
}

void OutputStore::Impl::Disarm() {
  std::lock_guard<std::mutex> held(gUndoLock);
  if (undo_ < 0) {
    if (!committed_ && !tempPath_.empty()) {
      if (staging_ != INVALID_HANDLE_VALUE) ::CloseHandle(staging_);
      staging_ = INVALID_HANDLE_VALUE;
      ::DeleteFileW(tempPath_.c_str());
    }
    return;
  }
  Undo& u = gUndo[undo_];
  if (!committed_) UndoSlot(u);
  u = Undo{};
  undo_ = -1;
  --gUsed;
}

void OutputStore::Impl::CloseAll() {
  for (HANDLE* h : {&file_, &staging_, &backup_})
    if (*h != INVALID_HANDLE_VALUE) {
      ::CloseHandle(*h);
      *h = INVALID_HANDLE_VALUE;
    }
}

void OutputStore::Impl::Write(std::string_view chunk) {
  DWORD error = 0;
  const char* p = chunk.data();
  std::size_t left = chunk.size();
  while (left > 0 && !error) {
    std::size_t step = left < (1U << 20) ? left : (1U << 20);
    std::lock_guard<std::mutex> held(gUndoLock);
    switch (plan_) {
      case Plan::New:
      case Plan::Replace:
        error = WriteAt(staging_, p, step, written_);
        break;
      case Plan::Append:
        error = WriteAt(file_, p, step, startSize_ + written_);
        break;
      case Plan::InPlace:
        error = WriteAt(file_, p, step, written_);
        break;
      case Plan::Stream: {
        DWORD put = 0;
        if (!::WriteFile(file_, p, static_cast<DWORD>(step), &put, nullptr))
          error = ::GetLastError();
        else if (put == 0)
          error = ERROR_DISK_FULL;
        step = put;
        break;
      }
    }
    if (!error) {
      written_ += static_cast<long long>(step);
      p += step;
      left -= step;
    }
  }
  if (error) Fail(error);
}

void OutputStore::Impl::Commit() {
  switch (plan_) {
    case Plan::New:
      CommitNew();
      break;
    case Plan::Replace:
      InstallStaging();
      break;
    case Plan::InPlace: {
      std::lock_guard<std::mutex> held(gUndoLock);
      if (!SetSize(file_, written_)) Fail(::GetLastError());
      break;
    }
    case Plan::Append:
    case Plan::Stream:
      break;
  }
  committed_ = true;
  Disarm();
  // The lock goes with the handle.
  CloseAll();
}

void OutputStore::Impl::CommitNew() {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    {
      std::lock_guard<std::mutex> held(gUndoLock);
      if (::MoveFileExW(tempPath_.c_str(), target_.c_str(), MOVEFILE_WRITE_THROUGH)) {
        tempPath_.clear();
        if (undo_ >= 0) gUndo[undo_].tempPath.clear();
        return;
      }
    }
    DWORD error = ::GetLastError();
    if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) Fail(error);
    // A file of this name appeared since the store began: it is treated as
    // an existing file, under its lock.
    if (!LockExisting()) continue;
    if (plan_ == Plan::Stream) {
      if (DWORD copy = CopyAll(staging_, file_, 0, true)) Fail(copy);
      return;
    }
    if (overwrite_) {
      InstallStaging();
      return;
    }
    plan_ = Plan::Append;
    Arm(kCutBack);
    if (DWORD copy = CopyAll(staging_, file_, startSize_, true)) Fail(copy);
    std::lock_guard<std::mutex> held(gUndoLock);
    ::CloseHandle(staging_);
    staging_ = INVALID_HANDLE_VALUE;
    ::DeleteFileW(tempPath_.c_str());
    tempPath_.clear();
    if (undo_ >= 0) gUndo[undo_].tempPath.clear();
    return;
  }
  Fail(ERROR_SHARING_VIOLATION);
}

void OutputStore::Impl::InstallStaging() {
  std::lock_guard<std::mutex> held(gUndoLock);
  // The replacement is closed to take the target's place; the target stays
  // open and locked until it has.
  ::CloseHandle(staging_);
  staging_ = INVALID_HANDLE_VALUE;
  // ReplaceFileW keeps the old file's attributes, security and streams.
  BOOL done = ::ReplaceFileW(target_.c_str(), tempPath_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                             nullptr);
  DWORD error = done ? 0 : ::GetLastError();
  // Where the system will not replace a file that is still open (the lock
  // keeps it open), a rename with POSIX semantics does (Windows 10 on).
  if (!done) done = RenameOverOpenFile(tempPath_, target_);
  if (!done) done = ::MoveFileExW(tempPath_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  if (!done) {
    // Last, without the lock: a run that takes it meanwhile holds the old
    // file open, and then this replacement fails rather than lose its text.
    ::CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    done = ::ReplaceFileW(target_.c_str(), tempPath_.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                          nullptr) ||
           ::MoveFileExW(tempPath_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
  }
  if (!done) Fail(error);
  tempPath_.clear();
  if (undo_ >= 0) gUndo[undo_].tempPath.clear();
}

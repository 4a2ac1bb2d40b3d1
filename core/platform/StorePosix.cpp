#include "OutputStore.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Errors.h"
#include "StagingName.h"

namespace {

// What must be undone if the program is stopped by a signal while a store is
// open. Only plain values: the handler may run at any instruction.
enum UndoKind : int { kNothing = 0, kCutBack = 1, kRestore = 2 };

struct Undo {
  volatile sig_atomic_t used;
  volatile sig_atomic_t kind;
  int fd;
  int backup;
  off_t size;
  const char* volatile tempPath;  // a staging file to remove, or null
};

constexpr int kSlots = 8;
Undo gUndo[kSlots];
int gUsed = 0;
constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction gPrevious[kSignalCount];
bool gHandled[kSignalCount];

// Puts the saved old content back: only what a signal handler may call.
void RestoreFromBackup(int fd, int backup, off_t size) {
  char buf[1 << 16];
  off_t at = 0;
  while (at < size) {
    ssize_t got = ::pread(backup, buf, sizeof buf, at);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    ssize_t done = 0;
    while (done < got) {
      ssize_t put = ::pwrite(fd, buf + done, static_cast<std::size_t>(got - done), at + done);
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) return;
      done += put;
    }
    at += got;
  }
  (void)!::ftruncate(fd, size);
}

void UndoSlot(Undo& u) {
  if (u.kind == kCutBack) (void)!::ftruncate(u.fd, u.size);
  if (u.kind == kRestore) RestoreFromBackup(u.fd, u.backup, u.size);
  if (u.tempPath) ::unlink(u.tempPath);
  u.kind = kNothing;
  u.tempPath = nullptr;
}

extern "C" void OnStopSignal(int sig) {
  for (Undo& u : gUndo)
    if (u.used) UndoSlot(u);
  // Then end as that signal would have ended the program.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(sig);
}

// Keeps the stop signals away while the undo list or the files it names
// change; they arrive when it ends.
class SignalsHeld {
 public:
  SignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kSignals) sigaddset(&set, sig);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t old_;
};

void InstallHandlers() {
  for (int i = 0; i < kSignalCount; ++i) {
    ::sigaction(kSignals[i], nullptr, &gPrevious[i]);
    // A signal the caller chose to ignore (nohup, a background job) stays
    // ignored.
    gHandled[i] = gPrevious[i].sa_handler != SIG_IGN;
    if (!gHandled[i]) continue;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kSignals) sigaddset(&sa.sa_mask, sig);
    ::sigaction(kSignals[i], &sa, nullptr);
  }
}

void RemoveHandlers() {
  for (int i = 0; i < kSignalCount; ++i)
    if (gHandled[i]) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
}

// A signal is handled between two writes, never inside one: steps of this
// size keep the answer to Ctrl+C prompt.
constexpr std::size_t kStep = std::size_t{1} << 20;

// Writes everything at offset `at`, or at the file's position when `at` is
// negative; 0 or the error code.
int WriteAll(int fd, const char* p, std::size_t left, off_t at = -1) {
  while (left > 0) {
    std::size_t step = left < kStep ? left : kStep;
    ssize_t put = at < 0 ? ::write(fd, p, step) : ::pwrite(fd, p, step, at);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    p += put;
    if (at >= 0) at += put;
    left -= static_cast<std::size_t>(put);
  }
  return 0;
}

// Copies `from` (from its start) to the end of `to`; 0 or the error code.
int CopyAll(int from, int to) {
  std::vector<char> buf(1 << 20);
  for (off_t at = 0;;) {
    ssize_t got = ::pread(from, buf.data(), buf.size(), at);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return 0;
    if (int error = WriteAll(to, buf.data(), static_cast<std::size_t>(got))) return error;
    at += got;
  }
}

mode_t CurrentUmask() {
  static const mode_t mask = [] {
    mode_t m = ::umask(022);
    ::umask(m);
    return m;
  }();
  return mask;
}

bool CanNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

std::string FolderOf(const std::string& path) {
  std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file for new content in `dir`: unnamed where the system allows it (it
// then vanishes with the process, whatever ends it), else under a short
// fixed-length name, returned in `name`. -errno on failure.
int CreateStaging(const std::string& dir, std::string& name, bool keepName) {
  name.clear();
#ifdef O_TMPFILE
  if (CanNameUnnamedFiles() || !keepName) {
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // Where the file system has no unnamed files, a named one does.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return -errno;
  }
#endif
  std::string path = (dir == "/" ? std::string() : dir) + "/.tbx-XXXXXX";
  int fd = ::mkstemp(path.data());
  if (fd < 0) return -errno;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (!keepName) {
    ::unlink(path.c_str());
    return fd;
  }
  ::fchmod(fd, 0666 & ~CurrentUmask());
  name = path;
  return fd;
}

// Gives the replacement the old file's owner, group, extended attributes
// and mode; false where that cannot be done fully.
bool CarryIdentity(int oldFd, const struct stat& old, int newFd) {
  (void)!::fchown(newFd, old.st_uid, old.st_gid);
  struct stat now;
  if (::fstat(newFd, &now) != 0 || now.st_uid != old.st_uid || now.st_gid != old.st_gid) return false;
  ssize_t length = ::flistxattr(oldFd, nullptr, 0);
  if (length < 0 && errno != ENOTSUP) return false;
  if (length > 0) {
    std::vector<char> names(static_cast<std::size_t>(length));
    length = ::flistxattr(oldFd, names.data(), names.size());
    if (length < 0) return false;
    for (const char* n = names.data(); n < names.data() + length; n += std::strlen(n) + 1) {
      ssize_t size = ::fgetxattr(oldFd, n, nullptr, 0);
      if (size < 0) return false;
      std::vector<char> value(static_cast<std::size_t>(size) + 1);
      size = ::fgetxattr(oldFd, n, value.data(), value.size());
      if (size < 0 || ::fsetxattr(newFd, n, value.data(), static_cast<std::size_t>(size), 0) != 0) return false;
    }
  }
  return ::fchmod(newFd, old.st_mode & 07777) == 0;
}

// Names that stand for a descriptor the caller opened: write to it, never
// replace or truncate the file behind it.
bool IsCallersDescriptor(const std::string& name) {
  return name == "/dev/stdout" || name == "/dev/stderr" || name.starts_with("/dev/fd/") ||
         name.starts_with("/proc/self/fd/");
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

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
  bool LockExisting(const std::string& target, int flags);
  void PlanOverwrite();
  void CommitNew();
  void InstallStaging();
  [[noreturn]] void Fail(int error);
  void Arm(int kind);
  void Disarm();
  void CloseAll();

  std::string name_;
  bool overwrite_;
  Plan plan_ = Plan::New;
  std::string target_;   // the file itself, symlinks resolved
  std::string dir_;      // its folder, for the staging file
  int fd_ = -1;          // the target, locked
  int staging_ = -1;     // the new content, before it takes the target's place
  int backup_ = -1;      // the old content, while writing in place
  std::string tempPath_; // the staging file's name, when it has one
  long long startSize_ = 0;
  long long written_ = 0;
  int undo_ = -1;        // this store's slot in the signal handler's list
  bool committed_ = false;
};

OutputStore::OutputStore(const std::string& name, bool overwrite)
    : impl_(std::make_unique<Impl>(name, overwrite)) {}
OutputStore::~OutputStore() = default;
void OutputStore::Write(std::string_view chunk) { impl_->Write(chunk); }
void OutputStore::Commit() { impl_->Commit(); }

OutputStore::Impl::Impl(const std::string& name, bool overwrite) : name_(name), overwrite_(overwrite) {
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

void OutputStore::Impl::Fail(int error) { throw InOutError(error, name_); }

void OutputStore::Impl::Open() {
  if (IsCallersDescriptor(name_)) {
    plan_ = Plan::Stream;
    fd_ = ::open(name_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) Fail(errno);
    return;
  }
  // A file that is replaced between opening and locking is looked at anew.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    struct stat st;
    if (::stat(name_.c_str(), &st) != 0) {
      if (errno != ENOENT) Fail(errno);
      // A symbolic link to nothing is not followed.
      if (::lstat(name_.c_str(), &st) == 0) Fail(EEXIST);
      plan_ = Plan::New;
      target_ = name_;
      dir_ = FolderOf(target_);
      staging_ = CreateStaging(dir_, tempPath_, true);
      if (staging_ < 0) Fail(-staging_);
      Arm(kNothing);
      return;
    }
    if (S_ISDIR(st.st_mode)) Fail(EISDIR);
    if (!S_ISREG(st.st_mode)) {
      plan_ = Plan::Stream;
      fd_ = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC | (overwrite_ ? O_TRUNC : O_APPEND));
      if (fd_ < 0) Fail(errno);
      return;
    }
    char resolved[PATH_MAX];
    target_ = ::realpath(name_.c_str(), resolved) ? std::string(resolved) : name_;
    dir_ = FolderOf(target_);
    if (!LockExisting(target_, overwrite_ ? O_RDWR : O_WRONLY | O_APPEND)) continue;
    if (overwrite_) {
      PlanOverwrite();
    } else {
      plan_ = Plan::Append;
      Arm(kCutBack);
    }
    return;
  }
  Fail(EAGAIN);
}

bool OutputStore::Impl::LockExisting(const std::string& target, int flags) {
  fd_ = ::open(target.c_str(), flags | O_CLOEXEC);
  if (fd_ < 0) {
    if (errno == ENOENT) return false;
    Fail(errno);
  }
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // A file system without locks is still written, unlocked.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) break;
    Fail(errno);
  }
  struct stat locked, now;
  if (::fstat(fd_, &locked) != 0) Fail(errno);
  if (::stat(target.c_str(), &now) != 0 || !SameFile(locked, now)) {
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  startSize_ = locked.st_size;
  return true;
}

void OutputStore::Impl::PlanOverwrite() {
  struct stat st;
  if (::fstat(fd_, &st) != 0) Fail(errno);
  if (st.st_nlink == 1) {
    staging_ = CreateStaging(dir_, tempPath_, true);
    if (staging_ >= 0) {
      Arm(kNothing);
      if (CarryIdentity(fd_, st, staging_)) {
        plan_ = Plan::Replace;
        return;
      }
      Disarm();
      ::close(staging_);
      staging_ = -1;
      tempPath_.clear();
    }
  }
  // In place: the old content is saved before the first byte changes.
  std::string unused;
  const char* tmp = std::getenv("TMPDIR");
  backup_ = CreateStaging(tmp && *tmp ? tmp : "/tmp", unused, false);
  if (backup_ < 0) backup_ = CreateStaging(dir_, unused, false);
  if (backup_ < 0) Fail(-backup_);
  if (int error = CopyAll(fd_, backup_)) Fail(error);
  plan_ = Plan::InPlace;
  Arm(kRestore);
}

void OutputStore::Impl::Arm(int kind) {
  SignalsHeld held;
  if (undo_ < 0) {
    for (int i = 0; i < kSlots; ++i)
      if (!gUndo[i].used) {
        undo_ = i;
        break;
      }
    // More stores at once than slots: this one has no signal roll-back.
    if (undo_ < 0) return;
    if (gUsed++ == 0) InstallHandlers();
    gUndo[undo_].used = 1;
  }
  Undo& u = gUndo[undo_];
  u.fd = fd_;
  u.backup = backup_;
  u.size = static_cast<off_t>(startSize_);
  u.tempPath = tempPath_.empty() ? nullptr : tempPath_.c_str();
  u.kind = kind;
}

void OutputStore::Impl::Disarm() {
  SignalsHeld held;
  if (undo_ < 0) {
    // Without a slot, the roll-back still runs here.
    if (!committed_ && !tempPath_.empty()) ::unlink(tempPath_.c_str());
    return;
  }
  Undo& u = gUndo[undo_];
  if (!committed_) UndoSlot(u);
  u.kind = kNothing;
  u.tempPath = nullptr;
  u.used = 0;
  undo_ = -1;
  if (--gUsed == 0) RemoveHandlers();
}

void OutputStore::Impl::CloseAll() {
  for (int* fd : {&fd_, &staging_, &backup_})
    if (*fd >= 0) {
      ::close(*fd);
      *fd = -1;
    }
}

void OutputStore::Impl::Write(std::string_view chunk) {
  int error = 0;
  switch (plan_) {
    case Plan::New:
    case Plan::Replace:
      error = WriteAll(staging_, chunk.data(), chunk.size());
      break;
    case Plan::Append:
    case Plan::Stream:
      error = WriteAll(fd_, chunk.data(), chunk.size());
      break;
    case Plan::InPlace:
      error = WriteAll(fd_, chunk.data(), chunk.size(), static_cast<off_t>(written_));
      break;
  }
  if (error) Fail(error);
  written_ += static_cast<long long>(chunk.size());
}

void OutputStore::Impl::Commit() {
  switch (plan_) {
    case Plan::New:
      CommitNew();
      break;
    case Plan::Replace:
      InstallStaging();
      break;
    case Plan::InPlace:
      if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0) Fail(errno);
      break;
    case Plan::Append:
    case Plan::Stream:
      break;
  }
  {
    SignalsHeld held;
    committed_ = true;
    Disarm();
  }
  // The lock goes with the descriptor. A close that fails is reported,
  // though the text is in place by now.
  int fd = fd_;
  fd_ = -1;
  if (fd >= 0 && ::close(fd) != 0 && errno != EINTR) {
    int error = errno;
    CloseAll();
    Fail(error);
  }
  CloseAll();
}

void OutputStore::Impl::CommitNew() {
  for (int attempt = 0; attempt < 1000; ++attempt) {
    int linked;
    {
      SignalsHeld held;
      linked = tempPath_.empty()
                   ? ::linkat(AT_FDCWD, ProcPath(staging_).c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW)
                   : ::link(tempPath_.c_str(), target_.c_str());
      if (linked == 0 && !tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        tempPath_.clear();
        Arm(kNothing);
      }
    }
    if (linked == 0) return;
    if (errno == EPERM && !tempPath_.empty()) {
      // A file system without hard links: move the named file instead.
      SignalsHeld held;
      struct stat st;
      if (::lstat(target_.c_str(), &st) != 0) {
        if (::rename(tempPath_.c_str(), target_.c_str()) != 0) Fail(errno);
        tempPath_.clear();
        Arm(kNothing);
        return;
      }
      errno = EEXIST;
    }
    if (errno != EEXIST) Fail(errno);
    // A file of this name appeared since the store began: it is treated as
    // an existing file, under its lock.
    if (!LockExisting(target_, overwrite_ ? O_RDWR : O_WRONLY | O_APPEND)) continue;
    if (overwrite_) {
      InstallStaging();
      return;
    }
    plan_ = Plan::Append;
    Arm(kCutBack);
    if (int error = CopyAll(staging_, fd_)) Fail(error);
    SignalsHeld held;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    Arm(kCutBack);
    return;
  }
  Fail(EAGAIN);
}

void OutputStore::Impl::InstallStaging() {
  // An unnamed file gets a short name beside the target, then takes its
  // place.
  while (tempPath_.empty()) {
    std::string path = (dir_ == "/" ? std::string() : dir_) + "/.tbx-" + StagingSuffix();
    SignalsHeld held;
    if (::linkat(AT_FDCWD, ProcPath(staging_).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      tempPath_ = path;
      Arm(kNothing);
    } else if (errno != EEXIST) {
      Fail(errno);
    }
  }
  SignalsHeld held;
  if (::rename(tempPath_.c_str(), target_.c_str()) != 0) Fail(errno);
  tempPath_.clear();
  Arm(kNothing);
}

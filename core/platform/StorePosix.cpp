#include "store/OutputStore.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
#include <algorithm>

#include "base/Errors.h"
#include "platform/StagingName.h"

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
  // What writing the old content back clears, to set again after it: the
  // mode (when it has set-ID bits) and the file capabilities.
  mode_t mode;
  volatile sig_atomic_t restoreMode;
  const char* volatile caps;
  std::size_t capsSize;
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
  if (u.kind == kRestore) {
    RestoreFromBackup(u.fd, u.backup, u.size);
    if (u.restoreMode) (void)!::fchmod(u.fd, u.mode);
    if (u.caps) (void)!::fsetxattr(u.fd, "security.capability", u.caps, u.capsSize, 0);
  }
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

// Where the system keeps what an overwrite must carry over besides the
// owner and the mode: the access ACL and the file capabilities are set in
// their own step, in the order that does not undo itself.
constexpr const char* kAclName = "system.posix_acl_access";
constexpr const char* kCapsName = "security.capability";

// File flags (chattr) that an owner sets; 0 where the system has none.
#ifdef FS_IOC_GETFLAGS
#ifdef FS_NOCOW_FL
constexpr int kUserFlags = FS_FL_USER_MODIFIABLE | FS_NOCOW_FL;
#else
constexpr int kUserFlags = FS_FL_USER_MODIFIABLE;
#endif
#else
constexpr int kUserFlags = 0;
#endif

bool GetFlags(int fd, int& flags) {
  flags = 0;
#ifdef FS_IOC_GETFLAGS
  return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
#else
  (void)fd;
  return false;
#endif
}

bool SetFlags(int fd, int flags) {
#ifdef FS_IOC_SETFLAGS
  return ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
#else
  (void)fd;
  (void)flags;
  return false;
#endif
}

// An append-only file (chattr +a) takes bytes at its end but can never be
// cut back.
bool CannotCutBack(int fd) {
  int flags;
#ifdef FS_APPEND_FL
  return GetFlags(fd, flags) && (flags & FS_APPEND_FL);
#else
  (void)fd;
  (void)flags;
  return false;
#endif
}

// Everything of the old file that its replacement must have.
struct Identity {
  struct stat st {};
  std::vector<std::pair<std::string, std::string>> attributes;  // other extended attributes
  bool hasAcl = false;
  std::string acl;
  bool hasCaps = false;
  std::string caps;
  int flags = 0;
};

bool ReadAttribute(int fd, const char* name, std::string& value) {
  for (;;) {
    ssize_t size = ::fgetxattr(fd, name, nullptr, 0);
    if (size < 0) return false;
    value.assign(static_cast<std::size_t>(size), '\0');
    size = ::fgetxattr(fd, name, value.data(), value.size());
    if (size >= 0) {
      value.resize(static_cast<std::size_t>(size));
      return true;
    }
    // It grew between the two calls: ask again.
    if (errno != ERANGE) return false;
  }
}

// 0 or the error code.
int ReadIdentity(int fd, Identity& id) {
  if (::fstat(fd, &id.st) != 0) return errno;
  ssize_t length = ::flistxattr(fd, nullptr, 0);
  if (length < 0 && errno != ENOTSUP) return errno;
  if (length > 0) {
    std::vector<char> names(static_cast<std::size_t>(length));
    length = ::flistxattr(fd, names.data(), names.size());
    if (length < 0) return errno;
    for (const char* n = names.data(); n < names.data() + length; n += std::strlen(n) + 1) {
      std::string value;
      if (!ReadAttribute(fd, n, value)) {
        if (errno == ENODATA) continue;
        return errno;
      }
      if (std::strcmp(n, kAclName) == 0) {
        id.hasAcl = true;
        id.acl = std::move(value);
      } else if (std::strcmp(n, kCapsName) == 0) {
        id.hasCaps = true;
        id.caps = std::move(value);
      } else {
        id.attributes.emplace_back(n, std::move(value));
      }
    }
  }
  if (GetFlags(fd, id.flags)) id.flags &= kUserFlags;
  return 0;
}

// What a store could not keep of the old file, for the message that says
// so; nullptr when everything is kept.
using Lost = const char*;
constexpr Lost kKeptAll = nullptr;
constexpr Lost kLostOwner = "owner";
constexpr Lost kLostMode = "set-user-ID or set-group-ID bit";
constexpr Lost kLostAttributes = "extended attributes";
constexpr Lost kLostAcl = "access control list";
constexpr Lost kLostCaps = "capabilities";
constexpr Lost kLostFlags = "attributes set by chattr";

bool SameMode(int fd, const struct stat& old) {
  struct stat now;
  return ::fstat(fd, &now) == 0 && (now.st_mode & 07777) == (old.st_mode & 07777);
}

// Gives the replacement, after its text is written, the old file's
// identity. The order matters: a change of owner clears the set-ID bits and
// the capabilities, so the owner comes first, then the mode, exactly the old
// ACL (none where the old file had none, though the folder's default ACL
// gave the new one its own), the capabilities, and the flags last, since
// some of them forbid further changes.
Lost CarryIdentity(const Identity& old, int fd) {
  (void)!::fchown(fd, old.st.st_uid, old.st.st_gid);
  struct stat now;
  if (::fstat(fd, &now) != 0 || now.st_uid != old.st.st_uid || now.st_gid != old.st.st_gid) return kLostOwner;
  if (::fchmod(fd, old.st.st_mode & 07777) != 0) return kLostMode;
  for (const auto& [name, value] : old.attributes)
    if (::fsetxattr(fd, name.c_str(), value.data(), value.size(), 0) != 0) return kLostAttributes;
  if (old.hasAcl ? ::fsetxattr(fd, kAclName, old.acl.data(), old.acl.size(), 0) != 0
                 : ::fremovexattr(fd, kAclName) != 0 && errno != ENODATA && errno != ENOTSUP)
    return kLostAcl;
  if (old.hasCaps && ::fsetxattr(fd, kCapsName, old.caps.data(), old.caps.size(), 0) != 0) return kLostCaps;
  // A member of another group who sets the mode loses set-group-ID without
  // a word: only the result tells.
  if (!SameMode(fd, old.st)) return kLostMode;
  int flags = 0;
  if (GetFlags(fd, flags) || old.flags) {
    const int wanted = (flags & ~kUserFlags) | old.flags;
    if (flags != wanted && (!SetFlags(fd, wanted) || !GetFlags(fd, flags) || (flags & kUserFlags) != old.flags))
      return kLostFlags;
  }
  return kKeptAll;
}

// Writing clears the set-ID bits (for a writer without CAP_FSETID) and the
// file capabilities (for every writer).
bool WriteClearsMode(const struct stat& st) {
  return (st.st_mode & S_ISUID) || ((st.st_mode & S_ISGID) && (st.st_mode & S_IXGRP));
}

bool InOwnGroups(gid_t gid) {
  if (::getegid() == gid) return true;
  int n = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(static_cast<std::size_t>(n > 0 ? n : 0));
  n = ::getgroups(static_cast<int>(groups.size()), groups.data());
  return n > 0 && std::find(groups.begin(), groups.begin() + n, gid) != groups.begin() + n;
}

// Whether a file written in place can get back afterwards what the writing
// clears; tried without changing anything.
Lost CanRestoreAfterWriting(int fd, const Identity& old) {
  if (WriteClearsMode(old.st) && ::geteuid() != 0) {
    if (::geteuid() != old.st.st_uid) return kLostMode;
    if ((old.st.st_mode & S_ISGID) && !InOwnGroups(old.st.st_gid)) return kLostMode;
  }
  // Setting the same value again changes nothing, and fails the same way a
  // later setting would.
  if (old.hasCaps && ::fsetxattr(fd, kCapsName, old.caps.data(), old.caps.size(), XATTR_REPLACE) != 0)
    return kLostCaps;
  return kKeptAll;
}

std::string LostMessage(Lost what) { return std::string("Overwriting would lose the file's ") + what; }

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
  // AppendWhole: an append to a file that cannot be cut back; the text is
  // staged and goes in whole at the commit.
  enum class Plan { New, Append, AppendWhole, Replace, InPlace, Stream };

  void Open();
  bool LockExisting(const std::string& target, int flags);
  void PlanAppend();
  void PlanOverwrite();
  int CreateScratch(bool fillFromTarget);
  void CommitNew();
  void AppendStaged();
  void InstallStaging();
  [[noreturn]] void Fail(int error);
  [[noreturn]] void FailLosing(Lost what);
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
  Identity old_;         // what an overwritten file was, to carry over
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

void OutputStore::Impl::FailLosing(Lost what) { throw InOutError(LostMessage(what), name_); }

void OutputStore::Impl::Open() {
  if (IsCallersDescriptor(name_)) {
    plan_ = Plan::Stream;
    fd_ = ::open(name_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd_ < 0) Fail(errno);
    return;
  }
  // What the name is, decided from one look at it; a name that changes
  // meanwhile is looked at anew.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    struct stat link;
    if (::lstat(name_.c_str(), &link) != 0) {
      if (errno != ENOENT) Fail(errno);
      plan_ = Plan::New;
      target_ = name_;
      dir_ = FolderOf(target_);
      staging_ = CreateStaging(dir_, tempPath_, true);
      if (staging_ < 0) Fail(-staging_);
      Arm(kNothing);
      return;
    }
    struct stat st = link;
    if (S_ISLNK(link.st_mode) && ::stat(name_.c_str(), &st) != 0) {
      if (errno != ENOENT) Fail(errno);
      // A symbolic link to nothing is not followed.
      struct stat again;
      if (::lstat(name_.c_str(), &again) == 0 && S_ISLNK(again.st_mode) && SameFile(again, link)) Fail(EEXIST);
      continue;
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
      PlanAppend();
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

void OutputStore::Impl::PlanAppend() {
  if (!CannotCutBack(fd_)) {
    plan_ = Plan::Append;
    Arm(kCutBack);
    return;
  }
  // Nothing goes into the file until the whole text is at hand.
  staging_ = CreateScratch(false);
  plan_ = Plan::AppendWhole;
  Arm(kNothing);
}

// A file that vanishes with the process, in TMPDIR or else beside the
// target; with the target's old content in it when asked for. A failure
// in the one place, in making the file or in filling it, tries the other.
int OutputStore::Impl::CreateScratch(bool fillFromTarget) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string first = tmp && *tmp ? tmp : "/tmp";
  int firstError = 0;
  for (const std::string& folder : {first, dir_}) {
    std::string unused;
    int fd = CreateStaging(folder, unused, false);
    int error = fd < 0 ? -fd : fillFromTarget ? CopyAll(fd_, fd) : 0;
    if (error == 0) return fd;
    if (fd >= 0) ::close(fd);
    if (firstError == 0) firstError = error;
  }
  // Name the file that could not be written: the target's disk may have
  // room enough.
  throw InOutError(firstError, first + " (" + (fillFromTarget ? "old text" : "new text") + " of " + name_ + ")");
}

void OutputStore::Impl::PlanOverwrite() {
  if (int error = ReadIdentity(fd_, old_)) Fail(error);
  if (old_.st.st_nlink == 1) {
    staging_ = CreateStaging(dir_, tempPath_, true);
    if (staging_ >= 0) {
      Arm(kNothing);
      // Tried now on the empty file, so that a replacement that could not
      // carry everything is known before the text is made; set again once
      // the text is written.
      if (CarryIdentity(old_, staging_) == kKeptAll) {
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
  if (Lost lost = CanRestoreAfterWriting(fd_, old_)) FailLosing(lost);
  backup_ = CreateScratch(true);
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
  u.mode = old_.st.st_mode & 07777;
  u.restoreMode = kind == kRestore && WriteClearsMode(old_.st);
  u.caps = kind == kRestore && old_.hasCaps ? old_.caps.data() : nullptr;
  u.capsSize = old_.caps.size();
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
  u.caps = nullptr;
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
    case Plan::AppendWhole:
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
      if (Lost lost = CarryIdentity(old_, staging_)) FailLosing(lost);
      InstallStaging();
      break;
    case Plan::AppendWhole:
      AppendStaged();
      break;
    case Plan::InPlace:
      if (::ftruncate(fd_, static_cast<off_t>(written_)) != 0) Fail(errno);
      // What the writing cleared.
      if (WriteClearsMode(old_.st) && (::fchmod(fd_, old_.st.st_mode & 07777) != 0 || !SameMode(fd_, old_.st)))
        FailLosing(kLostMode);
      if (old_.hasCaps && ::fsetxattr(fd_, kCapsName, old_.caps.data(), old_.caps.size(), 0) != 0)
        FailLosing(kLostCaps);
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

void OutputStore::Impl::AppendStaged() {
  // All that could stop the block part way is checked before its first
  // byte: the size limit, then the room, reserved beyond the end (which an
  // append-only file allows, and which a failure gives back).
  const long long size = written_;
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<unsigned long long>(startSize_ + size) > limit.rlim_cur)
    Fail(EFBIG);
#ifdef FALLOC_FL_KEEP_SIZE
  if (size > 0) {
    int reserved;
    while ((reserved = ::fallocate(fd_, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(startSize_), static_cast<off_t>(size))) != 0 &&
           errno == EINTR) {
    }
    // Where the file system cannot reserve (copy-on-write, NFS), the two
    // other guards still hold.
    if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS) Fail(errno);
  }
#endif
  // A stop signal waits until the block is in.
  SignalsHeld held;
  if (int error = CopyAll(staging_, fd_)) Fail(error);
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
    if (CannotCutBack(fd_)) {
      AppendStaged();
    } else {
      plan_ = Plan::Append;
      Arm(kCutBack);
      if (int error = CopyAll(staging_, fd_)) Fail(error);
    }
    SignalsHeld held;
    if (!tempPath_.empty()) ::unlink(tempPath_.c_str());
    tempPath_.clear();
    Arm(plan_ == Plan::Append ? kCutBack : kNothing);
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

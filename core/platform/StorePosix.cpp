// The output store's steps on POSIX (StoreSystem.h).

#include "platform/StoreSystem.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/StagingName.h"

namespace sys::store {

const Error kTooBig = EFBIG, kNoRoom = ENOSPC, kExists = EEXIST, kIsFolderError = EISDIR;
// The handler runs on the thread it stops, between two system calls.
const bool kStopsOnOtherThread = false;

namespace {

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

bool AppendOnly(int fd) {
  int flags = 0;
#ifdef FS_APPEND_FL
  return GetFlags(fd, flags) && (flags & FS_APPEND_FL);
#else
  (void)fd;
  (void)flags;
  return false;
#endif
}

int Fd(File file) { return static_cast<int>(file); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The descriptor a name stands for when it names one the caller opened
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N ...): written to through that
// descriptor, at its own position, never replaced or truncated. The name is
// read as the system would read it: doubled slashes, "." and ".." do not
// hide it. -1 for any other name.
int CallersDescriptor(const std::string& name) {
  if (name.empty() || name[0] != '/') return -1;
  std::vector<std::string> parts;
  for (std::size_t at = 1; at <= name.size();) {
    std::size_t end = name.find('/', at);
    if (end == std::string::npos) end = name.size();
    const std::string part = name.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  auto number = [](const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return -1;
    return std::stoi(text);
  };
  if (parts.size() == 2 && parts[0] == "dev" && parts[1] == "stdout") return 1;
  if (parts.size() == 2 && parts[0] == "dev" && parts[1] == "stderr") return 2;
  if (parts.size() == 3 && parts[0] == "dev" && parts[1] == "fd") return number(parts[2]);
  const bool ownProc = parts.size() == 4 && parts[0] == "proc" && parts[2] == "fd" &&
                       (parts[1] == "self" || parts[1] == "thread-self" || parts[1] == std::to_string(::getpid()));
  return ownProc ? number(parts[3]) : -1;
}

mode_t CurrentUmask() {
  static const mode_t mask = [] {
    mode_t m = ::umask(022);
    ::umask(m);
    return m;
  }();
  return mask;
}

// An unnamed file can get a name later only through /proc.
bool CanNameUnnamedFiles() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

std::string ProcPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

std::string Beside(const Name& folder) { return (folder == "/" ? std::string() : folder) + "/.tbx-"; }

// An unnamed file in `folder` where `unnamed` allows (it then vanishes with
// the process, whatever ends it), else one under a short fixed-length
// name, returned in `path`.
int MakeFile(const Name& folder, bool unnamed, bool keepName, Name& path, Error& error) {
  path.clear();
#ifdef O_TMPFILE
  if (unnamed) {
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // Where the file system has no unnamed files, a named one does.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      error = errno;
      return -1;
    }
  }
#endif
  std::string named = Beside(folder) + "XXXXXX";
  int fd = ::mkstemp(named.data());
  if (fd < 0) {
    error = errno;
    return -1;
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (!keepName) {
    ::unlink(named.c_str());
    return fd;
  }
  ::fchmod(fd, 0666 & ~CurrentUmask());
  path = named;
  return fd;
}

}  // namespace

Look LookAt(const std::string& name) {
  if (CallersDescriptor(name) >= 0) return {Kind::Stream};
  struct stat link;
  if (::lstat(name.c_str(), &link) != 0) return errno == ENOENT ? Look{Kind::Missing} : Look{Kind::Refused, errno};
  struct stat st = link;
  if (S_ISLNK(link.st_mode) && ::stat(name.c_str(), &st) != 0) {
    if (errno != ENOENT) return {Kind::Refused, errno};
    // A link to nothing makes the file it names, as a shell's > does (the
    // link stays); one that changed is looked at anew.
    struct stat again;
    bool same = ::lstat(name.c_str(), &again) == 0 && S_ISLNK(again.st_mode) && SameFile(again, link);
    return same ? Look{Kind::Missing} : Look{Kind::Changed};
  }
  if (S_ISDIR(st.st_mode)) return {Kind::Refused, kIsFolderError};
  return {S_ISREG(st.st_mode) ? Kind::Regular : Kind::Stream};
}

Error TargetOf(const std::string& name, Name& target) {
  char resolved[PATH_MAX];
  if (::realpath(name.c_str(), resolved)) {
    target = resolved;
    return 0;
  }
  const Error error = errno;
  // The name itself is the file where it is no link. A link to nothing is
  // followed to the name it ends at, each one relative to its own folder
  // (40 at most, as the system follows them): the new file is made there,
  // and the link is never replaced by a file of its own.
  std::string path = name;
  for (int level = 0; level <= 40; ++level) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0) {
      if (errno != ENOENT) return errno;
      target = path;
      return 0;
    }
    if (!S_ISLNK(st.st_mode)) return level == 0 ? error : ENOENT;
    std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
    if (n < 0) return errno;
    if (static_cast<std::size_t>(n) >= to.size()) return ENAMETOOLONG;
    to.resize(static_cast<std::size_t>(n));
    if (to.empty()) return ENOENT;
    const std::string::size_type slash = path.rfind('/');
    path = to.front() == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
  }
  return ELOOP;
}

Name FolderOf(const Name& target) {
  std::string::size_type slash = target.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : target.substr(0, slash);
}

std::string Shown(const Name& name) { return name; }

File OpenStream(const std::string& name, bool overwrite, Error& error) {
  if (const int callers = CallersDescriptor(name); callers >= 0) {
    // Its own descriptor shares the caller's position: what the shell
    // writes after this run comes after the text.
    const int fd = ::fcntl(callers, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) error = errno == EBADF ? ENOENT : errno;
    return fd;
  }
  int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | (overwrite ? O_TRUNC : O_APPEND));
  if (fd < 0) error = errno;
  return fd;
}

Opened OpenLocked(const std::string&, const Name& target, bool overwrite, File& file, long long& size,
                  Error& error) {
  int fd = ::open(target.c_str(), (overwrite ? O_RDWR : O_WRONLY | O_APPEND) | O_CLOEXEC);
  if (fd < 0) {
    if (errno != ENOENT) error = errno;
    return Opened::kChanged;
  }
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    // A file system without locks is still written, unlocked.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) break;
    error = errno;
    ::close(fd);
    return Opened::kChanged;
  }
  // Still a regular file, and still the one the name stands for: a link
  // turned to a device meanwhile is looked at anew.
  struct stat locked, now;
  if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode) || ::stat(target.c_str(), &now) != 0 ||
      !SameFile(locked, now)) {
    ::close(fd);
    return Opened::kChanged;
  }
  file = fd;
  size = locked.st_size;
  return Opened::kOpen;
}

File CreateStaging(const Name& folder, Name& path, Error& error) {
  return MakeFile(folder, CanNameUnnamedFiles(), true, path, error);
}

File CreateScratch(const Name& folder, Error& error) {
  Name unused;
  return MakeFile(folder, true, false, unused, error);
}

Name ScratchFolder() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

Error WriteAt(File file, const char* data, std::size_t size, long long at) {
  while (size > 0) {
    ssize_t put = at == kAtEnd ? ::write(Fd(file), data, size) : ::pwrite(Fd(file), data, size, static_cast<off_t>(at));
    if (put < 0 && errno == EINTR) continue;
    // A descriptor made non-blocking by whoever shares it: wait until it
    // takes more, rather than fail with the text half written.
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{Fd(file), POLLOUT, 0};
      if (::poll(&ready, 1, -1) >= 0 || errno == EINTR) continue;
    }
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    data += put;
    if (at != kAtEnd) at += put;
    size -= static_cast<std::size_t>(put);
  }
  return 0;
}

Error ReadAt(File file, char* data, std::size_t size, long long at, std::size_t& got) {
  for (;;) {
    ssize_t n = ::pread(Fd(file), data, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    got = static_cast<std::size_t>(n);
    return 0;
  }
}

Error CutBack(File file, long long size) { return ::ftruncate(Fd(file), static_cast<off_t>(size)) == 0 ? 0 : errno; }

void RemoveName(const NameChar* path) { ::unlink(path); }

Error CloseReporting(File& file) {
  if (file == kNoFile) return 0;
  const int fd = Fd(std::exchange(file, kNoFile));
  return ::close(fd) != 0 && errno != EINTR ? errno : 0;
}

Error InstallNew(File staging, Name& path, const Name& target) {
  const int linked = path.empty()
                         ? ::linkat(AT_FDCWD, ProcPath(Fd(staging)).c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW)
                         : ::link(path.c_str(), target.c_str());
  if (linked == 0) {
    if (!path.empty()) ::unlink(path.c_str());
    path.clear();
    return 0;
  }
  if (errno != EPERM || path.empty()) return errno;
  // A file system without hard links: the named file is moved instead,
  // where the name is still free.
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0) return EEXIST;
  if (::rename(path.c_str(), target.c_str()) != 0) return errno;
  path.clear();
  return 0;
}

Error Replace(File& staging, Name& path, const Name& target, File&) {
  // An unnamed file gets a short name beside the target, then takes its
  // place.
  while (path.empty()) {
    std::string named = Beside(FolderOf(target)) + StagingSuffix();
    if (::linkat(AT_FDCWD, ProcPath(Fd(staging)).c_str(), AT_FDCWD, named.c_str(), AT_SYMLINK_FOLLOW) == 0)
      path = named;
    else if (errno != EEXIST)
      return errno;
  }
  if (::rename(path.c_str(), target.c_str()) != 0) return errno;
  path.clear();
  return 0;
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

void IdentityDeleter::operator()(Identity* identity) const { delete identity; }

namespace {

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

}  // namespace

Identity* ReadIdentity(File file, Error& error) {
  const int fd = Fd(file);
  auto id = std::make_unique<Identity>();
  if (::fstat(fd, &id->st) != 0) {
    error = errno;
    return nullptr;
  }
  ssize_t length = ::flistxattr(fd, nullptr, 0);
  if (length < 0 && errno != ENOTSUP) {
    error = errno;
    return nullptr;
  }
  if (length > 0) {
    std::vector<char> names(static_cast<std::size_t>(length));
    length = ::flistxattr(fd, names.data(), names.size());
    if (length < 0) {
      error = errno;
      return nullptr;
    }
    for (const char* n = names.data(); n < names.data() + length; n += std::strlen(n) + 1) {
      std::string value;
      if (!ReadAttribute(fd, n, value)) {
        if (errno == ENODATA) continue;
        error = errno;
        return nullptr;
      }
      if (std::strcmp(n, kAclName) == 0) {
        id->hasAcl = true;
        id->acl = std::move(value);
      } else if (std::strcmp(n, kCapsName) == 0) {
        id->hasCaps = true;
        id->caps = std::move(value);
      } else {
        id->attributes.emplace_back(n, std::move(value));
      }
    }
  }
  if (GetFlags(fd, id->flags)) id->flags &= kUserFlags;
  return id.release();
}

bool HasOtherNames(const Identity& identity) { return identity.st.st_nlink > 1; }

// The order matters: a change of owner clears the set-ID bits and the
// capabilities, so the owner comes first, then the mode, exactly the old
// ACL (none where the old file had none, though the folder's default ACL
// gave the new one its own), the capabilities, and the flags last, since
// some of them forbid further changes.
Lost CarryIdentity(const Identity& old, File replacement) {
  const int fd = Fd(replacement);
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
  return nullptr;
}

bool FolderTakesReplacements(const Name& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return true;
  const bool appendOnly = AppendOnly(fd);
  ::close(fd);
  return !appendOnly;
}

Lost CanRestoreAfterWriting(File file, const Identity& old) {
  if (WriteClearsMode(old.st) && ::geteuid() != 0) {
    if (::geteuid() != old.st.st_uid) return kLostMode;
    if ((old.st.st_mode & S_ISGID) && !InOwnGroups(old.st.st_gid)) return kLostMode;
  }
  // Setting the same value again changes nothing, and fails the same way a
  // later setting would.
  if (old.hasCaps && ::fsetxattr(Fd(file), kCapsName, old.caps.data(), old.caps.size(), XATTR_REPLACE) != 0)
    return kLostCaps;
  return nullptr;
}

Lost RestoreAfterWriting(File file, const Identity& old) {
  const int fd = Fd(file);
  if (WriteClearsMode(old.st) && (::fchmod(fd, old.st.st_mode & 07777) != 0 || !SameMode(fd, old.st)))
    return kLostMode;
  if (old.hasCaps && ::fsetxattr(fd, kCapsName, old.caps.data(), old.caps.size(), 0) != 0) return kLostCaps;
  return nullptr;
}

bool CannotCutBack(File file) { return AppendOnly(Fd(file)); }

Error PrepareWholeAppend(File file, long long at, long long size) {
  const int fd = Fd(file);
  struct rlimit limit;
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<unsigned long long>(at + size) > limit.rlim_cur)
    return kTooBig;
  // Room looked for first: blocks reserved beyond the end of an
  // append-only file are never given back.
  struct statvfs disk;
  if (::fstatvfs(fd, &disk) == 0 &&
      static_cast<unsigned long long>(disk.f_bavail) * disk.f_frsize < static_cast<unsigned long long>(size))
    return kNoRoom;
#ifdef FALLOC_FL_KEEP_SIZE
  if (size > 0) {
    int reserved;
    while ((reserved = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(at), static_cast<off_t>(size))) != 0 &&
           errno == EINTR) {
    }
    // Where the file system cannot reserve (copy-on-write, NFS), the other
    // guards still hold.
    if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS) return errno;
  }
#endif
  return 0;
}

// Stop requests: SIGINT, SIGTERM, SIGHUP and SIGPIPE roll every store back,
// then end the program by that signal.
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
struct sigaction gPrevious[kSignalCount];
bool gHandled[kSignalCount];
void (*volatile gRollBackAll)() = nullptr;
thread_local int tHeld = 0;
thread_local sigset_t tBefore;

extern "C" void OnStopSignal(int sig) {
  if (gRollBackAll) gRollBackAll();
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

}  // namespace

Held::Held() {
  if (tHeld++ > 0) return;
  sigset_t set;
  sigemptyset(&set);
  for (int sig : kSignals) sigaddset(&set, sig);
  ::pthread_sigmask(SIG_BLOCK, &set, &tBefore);
}

Held::~Held() {
  if (--tHeld == 0) ::pthread_sigmask(SIG_SETMASK, &tBefore, nullptr);
}

void PrepareInterrupts(void (*rollBackAll)()) { gRollBackAll = rollBackAll; }

void ArmInterrupts() {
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

void DisarmInterrupts() {
  for (int i = 0; i < kSignalCount; ++i)
    if (gHandled[i]) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
}

}  // namespace sys::store

#include "FileIo.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Errors.h"

bool FileExists(const std::string& name) {
  struct stat st;
  return !name.empty() && ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

InputFile::InputFile(const std::string& name) {
  fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) throw InOutError(errno);
  struct stat st;
  if (::fstat(fd_, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd_);
    throw InOutError(EISDIR);
  }
}

InputFile::~InputFile() { ::close(fd_); }

std::uint64_t InputFile::Size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw InOutError(errno);
  return S_ISREG(st.st_mode) || S_ISBLK(st.st_mode) ? static_cast<std::uint64_t>(st.st_size) : 0;
}

std::size_t InputFile::Read(void* buffer, std::size_t n) {
  for (;;) {
    ssize_t got = ::read(fd_, buffer, n);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) throw InOutError(errno);
  }
}

namespace {

// Closes on every path; Close() reports the error of a close that fails.
class OutputFd {
 public:
  explicit OutputFd(int fd) : fd_(fd) {}
  OutputFd(const OutputFd&) = delete;
  OutputFd& operator=(const OutputFd&) = delete;
  ~OutputFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int Get() const { return fd_; }
  // 0 or the error code.
  int Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// 0 or the error code of the write that failed.
int WriteChunks(int fd, std::initializer_list<std::string_view> chunks) {
  for (std::string_view chunk : chunks) {
    const char* p = chunk.data();
    std::size_t left = chunk.size();
    while (left > 0) {
      std::size_t step = left < (1U << 30) ? left : (1U << 30);
      ssize_t put = ::write(fd, p, step);
      if (put < 0) {
        if (errno == EINTR) continue;
        return errno;
      }
      if (put == 0) return ENOSPC;
      p += put;
      left -= static_cast<std::size_t>(put);
    }
  }
  return 0;
}

void CreateNew(const std::string& name, std::initializer_list<std::string_view> chunks) {
  OutputFd out(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (out.Get() < 0) throw InOutError(errno);
  int error = WriteChunks(out.Get(), chunks);
  int closeError = out.Close();
  if (!error) error = closeError;
  if (error) {
    ::unlink(name.c_str());
    throw InOutError(error);
  }
}

void AppendTo(const std::string& name, bool regular, std::initializer_list<std::string_view> chunks) {
  OutputFd out(::open(name.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (out.Get() < 0) throw InOutError(errno);
  struct stat st;
  off_t oldSize = regular && ::fstat(out.Get(), &st) == 0 ? st.st_size : -1;
  int error = WriteChunks(out.Get(), chunks);
  // The error of the write is the one to report, whatever the cut-back does.
  if (error && oldSize >= 0) (void)!::ftruncate(out.Get(), oldSize);
  int closeError = out.Close();
  if (!error) error = closeError;
  if (error) throw InOutError(error);
}

// Writes in place: for devices and the like, and where no file can be
// created beside the target.
void TruncateAndWrite(const std::string& name, std::initializer_list<std::string_view> chunks) {
  OutputFd out(::open(name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
  if (out.Get() < 0) throw InOutError(errno);
  int error = WriteChunks(out.Get(), chunks);
  int closeError = out.Close();
  if (!error) error = closeError;
  if (error) throw InOutError(error);
}

// The new content goes to a file beside the old one, which takes the old
// one's place only once it is complete.
void Replace(const std::string& name, const struct stat& old, std::initializer_list<std::string_view> chunks) {
  if (::access(name.c_str(), W_OK) != 0) throw InOutError(errno);
  char resolved[PATH_MAX];
  std::string target = ::realpath(name.c_str(), resolved) ? std::string(resolved) : name;
  std::string::size_type slash = target.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  OutputFd out(::mkstemp(temp.data()));
  if (out.Get() < 0) {
    if (errno == EACCES || errno == EPERM || errno == EROFS || errno == ENAMETOOLONG) {
      TruncateAndWrite(target, chunks);
      return;
    }
    throw InOutError(errno);
  }
  ::fcntl(out.Get(), F_SETFD, FD_CLOEXEC);
  int error = 0;
  if (::fchmod(out.Get(), old.st_mode & 07777) != 0) error = errno;
  // Only root can give the file back another owner; that is no failure.
  (void)!::fchown(out.Get(), old.st_uid, old.st_gid);
  if (!error) error = WriteChunks(out.Get(), chunks);
  int closeError = out.Close();
  if (!error) error = closeError;
  if (!error && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error) {
    ::unlink(temp.c_str());
    throw InOutError(error);
  }
}

}  // namespace

void StoreFile(const std::string& name, bool overwrite, std::initializer_list<std::string_view> chunks) {
  struct stat st;
  if (::stat(name.c_str(), &st) != 0) {
    if (errno != ENOENT) throw InOutError(errno);
    CreateNew(name, chunks);
    return;
  }
  if (S_ISDIR(st.st_mode)) throw InOutError(EISDIR);
  if (!overwrite)
    AppendTo(name, S_ISREG(st.st_mode), chunks);
  else if (S_ISREG(st.st_mode))
    Replace(name, st, chunks);
  else
    TruncateAndWrite(name, chunks);
}

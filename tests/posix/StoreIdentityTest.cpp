// What an output file is beyond its text: an overwrite keeps it (set-ID
// bits, capabilities, ACL, chattr flags) or fails before touching the
// file, and an append-only file gets a block whole or not at all.

#include <gtest/gtest.h>
#include <linux/fs.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstring>

#include "PosixProcess.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

// cap_net_raw+ep as the kernel stores it (revision 2).
std::string NetRawCapability() {
  std::uint32_t words[5] = {0x02000001, 1u << 13, 0, 0, 0};
  return std::string(reinterpret_cast<const char*>(words), sizeof words);
}

// A default ACL that lets nobody (65534) read: user::rw- user:nobody:r--
// group::r-- mask::r-- other::---.
std::string DefaultAclForNobody() {
  std::string acl;
  auto put32 = [&](std::uint32_t v) { acl.append(reinterpret_cast<const char*>(&v), 4); };
  auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) {
    acl.append(reinterpret_cast<const char*>(&tag), 2);
    acl.append(reinterpret_cast<const char*>(&perm), 2);
    put32(id);
  };
  put32(2);
  entry(0x01, 6, 0xFFFFFFFF);
  entry(0x02, 4, 65534);
  entry(0x04, 4, 0xFFFFFFFF);
  entry(0x10, 4, 0xFFFFFFFF);
  entry(0x20, 0, 0xFFFFFFFF);
  return acl;
}

bool HasAttribute(const std::string& path, const char* name, std::string* value = nullptr) {
  char buf[256];
  ssize_t n = ::getxattr(path.c_str(), name, buf, sizeof buf);
  if (n >= 0 && value) value->assign(buf, static_cast<std::size_t>(n));
  return n >= 0;
}

int Flags(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY);
  int flags = -1;
  if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) flags = -1;
  if (fd >= 0) ::close(fd);
  return flags;
}

bool SetFlags(const std::string& path, int add, int remove = 0) {
  int fd = ::open(path.c_str(), O_RDONLY);
  int flags = 0;
  bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
              (flags = (flags | add) & ~remove, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
  if (fd >= 0) ::close(fd);
  return done;
}

mode_t Mode(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

struct StoreIdentity : testing::Test {
  StoreIdentity() {
    fs::permissions(dir.Path(""), fs::perms::all);
    WriteFile(dir.Path("in.bin"), std::string(20000, '\x5a'));
    fs::permissions(dir.Path("in.bin"), fs::perms::all);
    WriteFile(scratch.Path("in.bin"), std::string(20000, '\x5a'));
    RunCli(scratch, {"-file:in.bin", "-out:block", "-bin2c"});
    block = ReadFile(scratch.Path("block"));
  }

  CliRun Overwrite(const std::string& out, bool unprivileged = false) {
    return RunCli(dir, {"-file:in.bin", "-out:" + out, "-bin2c", "-overwrite"}, CliOptions{.unprivileged = unprivileged});
  }

  TempDir dir;
  TempDir scratch;
  std::string block;
};

// A file of the user nobody, for runs as that user; needs root to make.
std::string NobodysFile(const TempDir& dir, const std::string& name, mode_t mode) {
  const std::string path = dir.Path(name);
  WriteFile(path, "old text\r\n");
  EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  EXPECT_EQ(::chmod(path.c_str(), mode), 0);
  return path;
}

TEST_F(StoreIdentity, SetIdBitsSurviveTheirOwnersOverwrite) {
  if (!RunningAsRoot()) GTEST_SKIP() << "making another user's file needs root";
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "written in place" : "replaced");
    const std::string path = NobodysFile(dir, "tool", 06755);
    fs::remove(dir.Path("link"));
    if (linked) fs::create_hard_link(path, dir.Path("link"));
    CliRun run = Overwrite("tool", true);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Mode(path), 06755u);
    EXPECT_EQ(ReadFile(path), block);
  }
}

TEST_F(StoreIdentity, CapabilitiesSurviveOrTheOverwriteFailsFirst) {
  if (!RunningAsRoot()) GTEST_SKIP() << "setting file capabilities needs root";
  const std::string caps = NetRawCapability();
  for (bool linked : {false, true}) {
    SCOPED_TRACE(linked ? "written in place" : "replaced");
    fs::remove(dir.Path("link"));
    const std::string path = dir.Path("ping");
    WriteFile(path, "old text\r\n");
    if (linked) fs::create_hard_link(path, dir.Path("link"));
    if (::setxattr(path.c_str(), "security.capability", caps.data(), caps.size(), 0) != 0)
      GTEST_SKIP() << "no file capabilities on this file system";
    CliRun run = Overwrite("ping");
    EXPECT_EQ(run.status, 0) << run.err;
    std::string kept;
    EXPECT_TRUE(HasAttribute(path, "security.capability", &kept));
    EXPECT_EQ(kept, caps);
    EXPECT_EQ(ReadFile(path), block);
  }
  // Its non-root owner can set no capabilities, by either way: nothing
  // changes, and the message says what would be lost.
  const std::string path = NobodysFile(dir, "own", 0755);
  ASSERT_EQ(::setxattr(path.c_str(), "security.capability", caps.data(), caps.size(), 0), 0);
  CliRun run = Overwrite("own", true);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tabulatrix-cli: own: Writing would lose the file's capabilities.\n");
  EXPECT_EQ(ReadFile(path), "old text\r\n");
  EXPECT_TRUE(HasAttribute(path, "security.capability"));
}

// Writing clears the set-ID bits and the capabilities; an append puts
// them back.
TEST_F(StoreIdentity, AppendKeepsWhatWritingClears) {
  if (!RunningAsRoot()) GTEST_SKIP() << "setting file capabilities needs root";
  const std::string caps = NetRawCapability();
  const std::string path = dir.Path("tool");
  WriteFile(path, "old text\r\n");
  ASSERT_EQ(::chmod(path.c_str(), 04755), 0);
  if (::setxattr(path.c_str(), "security.capability", caps.data(), caps.size(), 0) != 0)
    GTEST_SKIP() << "no file capabilities on this file system";
  CliRun run = RunCli(dir, {"-file:in.bin", "-out:tool", "-bin2c"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(path), "old text\r\n" + block);
  EXPECT_EQ(Mode(path), 04755u);
  EXPECT_TRUE(HasAttribute(path, "security.capability"));
  // Its owner's own append keeps the set-ID bit too.
  const std::string own = NobodysFile(dir, "own", 04755);
  CliRun owner = RunCli(dir, {"-file:in.bin", "-out:own", "-bin2c"}, CliOptions{.unprivileged = true});
  EXPECT_EQ(owner.status, 0) << owner.err;
  EXPECT_EQ(Mode(own), 04755u);
}

TEST_F(StoreIdentity, FolderDefaultAclDoesNotOpenTheReplacement) {
  const std::string folder = dir.Path("shared");
  fs::create_directory(folder);
  const std::string acl = DefaultAclForNobody();
  if (::setxattr(folder.c_str(), "system.posix_acl_default", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "no ACLs on this file system";
  const std::string path = folder + "/secret.c";
  WriteFile(path, "old text\r\n");
  ::removexattr(path.c_str(), "system.posix_acl_access");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  CliRun run = Overwrite("shared/secret.c");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(HasAttribute(path, "system.posix_acl_access"));
  EXPECT_EQ(Mode(path), 0640u);
  EXPECT_EQ(ReadFile(path), block);
}

TEST_F(StoreIdentity, ChattrFlagsStay) {
  const std::string path = dir.Path("flagged.c");
  WriteFile(path, "old text\r\n");
  if (!SetFlags(path, FS_NODUMP_FL | FS_NOATIME_FL)) GTEST_SKIP() << "no file flags on this file system";
  CliRun run = Overwrite("flagged.c");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Flags(path) & (FS_NODUMP_FL | FS_NOATIME_FL), FS_NODUMP_FL | FS_NOATIME_FL);
  EXPECT_EQ(ReadFile(path), block);
}

// An append-only file cannot be cut back: a size limit, or a stop signal
// part way, leaves it as it was or with the whole block.
TEST_F(StoreIdentity, AppendOnlyFileGetsTheBlockWholeOrNotAtAll) {
  if (!RunningAsRoot()) GTEST_SKIP() << "the append-only flag needs root";
  const std::string path = dir.Path("log.c");
  const std::string before = "OLD\r\n";
  WriteFile(path, before);
  if (!SetFlags(path, FS_APPEND_FL)) GTEST_SKIP() << "no append-only flag on this file system";
  const std::vector<std::string> args{"-file:in.bin", "-out:log.c", "-bin2c"};

  // The block is staged first, in TMPDIR; the size limit that stops it is
  // the process's, and the message names the file it is for.
  TempDir tmp;
  CliRun limited =
      RunCli(dir, args, CliOptions{.fileSize = 20 * 1024, .environment = {"TMPDIR=" + tmp.Path("")}});
  EXPECT_EQ(limited.status, 1);
  EXPECT_EQ(limited.err, "tabulatrix-cli: log.c: I/O error 27 (file too large).\n");
  EXPECT_EQ(ReadFile(path), before);

  CliRun whole = RunCli(dir, args);
  EXPECT_EQ(whole.status, 0) << whole.err;
  EXPECT_EQ(ReadFile(path), before + block);

  // Some 100 MB of text; SIGTERM once some of it is made.
  WriteFile(dir.Path("big.bin"), std::string(16 << 20, '\x33'));
  const std::string start = ReadFile(path);
  CliProcess p = StartCli(dir, {"-file:big.bin", "-out:log.c", "-bin2c"});
  while (BytesWritten(p.pid) >= 0 && BytesWritten(p.pid) < (8 << 20)) {
  }
  ::kill(p.pid, SIGTERM);
  CliRun stopped = FinishCli(p);
  const auto size = fs::file_size(path);
  EXPECT_TRUE(size == start.size() || size > start.size() + (90u << 20)) << size;
  if (size > start.size()) {
    EXPECT_EQ(ReadFile(path).substr(size - 8), block.substr(block.size() - 8));
  }
  if (stopped.status != 0) {
    EXPECT_EQ(stopped.status, 128 + SIGTERM);
  }
  SetFlags(path, 0, FS_APPEND_FL);
}

}  // namespace

// The output store under attack: failing writes, odd folders and files,
// signals part way, and runs that write one file at once. Every case ends
// with the old file or the whole new text, nothing beside it, and a status
// that tells which.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>

#include "PosixProcess.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

enum class Mode { New, Append, Overwrite };

const char* ModeName(Mode m) { return m == Mode::New ? "new" : m == Mode::Append ? "append" : "overwrite"; }

// Names in a folder, without the test's own capture files.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    std::string n = e.path().filename().string();
    if (!n.starts_with(".stdout") && !n.starts_with(".stderr")) names.push_back(n);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Compares long texts without printing them whole.
testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
  if (got == want) return testing::AssertionSuccess();
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return testing::AssertionFailure() << got.size() << " bytes, not " << want.size() << "; first difference at "
                                     << at;
}

bool Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

struct Store : testing::Test {
  Store() {
    // Open to the unprivileged user the permission cases run as.
    fs::permissions(dir.Path(""), fs::perms::all);
    WriteFile(dir.Path("in.bin"), std::string(20000, '\x5a'));
    fs::permissions(dir.Path("in.bin"), fs::perms::all);
  }

  // The block that the arguments store in a file of their own.
  std::string Block(const std::vector<std::string>& args) {
    TempDir scratch;
    WriteFile(scratch.Path("in.bin"), ReadFile(dir.Path("in.bin")));
    std::vector<std::string> all = args;
    all.push_back("-out:block");
    EXPECT_EQ(RunCli(scratch, all).status, 0);
    return ReadFile(scratch.Path("block"));
  }

  // Makes `folder/name` as the mode needs it (absent, or holding `before`).
  void Prepare(Mode mode, const std::string& path, const std::string& before) {
    fs::remove(path);
    if (mode == Mode::New) return;
    WriteFile(path, before);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  }

  std::vector<std::string> Args(Mode mode, const std::string& out) {
    std::vector<std::string> args{"-file:in.bin", "-out:" + out, "-bin2c"};
    if (mode == Mode::Overwrite) args.push_back("-overwrite");
    return args;
  }

  TempDir dir;
};

// A run that fails must leave the target and its folder exactly as they were.
void ExpectUntouched(Mode mode, const std::string& path, const std::string& before,
                     const std::vector<std::string>& listing, const std::string& folder) {
  if (mode == Mode::New) {
    EXPECT_FALSE(fs::exists(path)) << ModeName(mode);
  } else {
    // Sizes only: a damaged file may be huge.
    EXPECT_TRUE(SameBytes(ReadFile(path), before)) << ModeName(mode);
  }
  EXPECT_EQ(Listing(folder), listing) << ModeName(mode);
}

struct FaultCase {
  const char* what;
  std::string folder;      // where the output goes, below the test folder
  std::string name;        // the output's name in it
  unsigned long long fileSize;
  bool readOnlyFolder;
  bool succeeds;           // with the whole new text, in every mode but "new"
  std::string error;       // what the failure says
};

class StoreFaults : public Store, public testing::WithParamInterface<FaultCase> {};

TEST_P(StoreFaults, OldFileOrWholeNewTextAndNothingBeside) {
  const FaultCase& c = GetParam();
  const std::string folder = dir.Path(c.folder);
  fs::create_directories(folder);
  const std::string out = c.folder.empty() ? c.name : c.folder + "/" + c.name;
  const std::string path = dir.Path(out);
  const std::string before = "existing text\r\n";
  for (Mode mode : {Mode::New, Mode::Append, Mode::Overwrite}) {
    fs::permissions(folder, fs::perms::all);
    Prepare(mode, path, before);
    if (c.readOnlyFolder) fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                                      fs::perms::others_read | fs::perms::others_exec);
    const std::vector<std::string> listing = Listing(folder);
    CliRun run = RunCli(dir, Args(mode, out), CliOptions{.fileSize = c.fileSize, .unprivileged = true});
    // No file can be made in a read-only folder, so a new one fails there.
    bool succeeds = c.succeeds && !(mode == Mode::New && c.readOnlyFolder);
    if (succeeds) {
      EXPECT_EQ(run.status, 0) << ModeName(mode) << ": " << run.err;
      std::string block = Block(Args(Mode::New, "x"));
      EXPECT_TRUE(SameBytes(ReadFile(path), mode == Mode::Append ? before + block : block)) << ModeName(mode);
      std::vector<std::string> want = listing;
      if (mode == Mode::New) want.push_back(c.name);
      std::sort(want.begin(), want.end());
      EXPECT_EQ(Listing(folder), want) << ModeName(mode);
    } else {
      EXPECT_EQ(run.status, 1) << ModeName(mode);
      std::string error = mode == Mode::New && c.readOnlyFolder ? "File access denied" : c.error;
      EXPECT_EQ(run.err, "tabulatrix-cli: " + out + ": " + error + ".\n") << ModeName(mode);
      ExpectUntouched(mode, path, before, listing, folder);
    }
  }
  fs::permissions(folder, fs::perms::all);
}

const std::string kLongName = std::string(246, 'L') + ".c";

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreFaults,
    testing::Values(FaultCase{"file_size_limit", "", "out.c", 5000, false, false, "I/O error 27 (file too large)"},
                    FaultCase{"long_name", "", kLongName, 0, false, true, ""},
                    FaultCase{"long_name_and_limit", "", kLongName, 5000, false, false, "I/O error 27 (file too large)"},
                    // Overwrite there writes in place, the old text saved first.
                    FaultCase{"read_only_folder", "ro", "out.c", 0, true, true, ""},
                    FaultCase{"read_only_folder_and_limit", "ro", "out.c", 5000, true, false,
                              "I/O error 27 (file too large)"}),
    [](const testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.what); });

TEST_F(Store, FullFileSystem) {
  if (!RunningAsRoot()) GTEST_SKIP() << "mounting a small file system needs root";
  const std::string folder = dir.Path("full");
  fs::create_directory(folder);
  if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "no tmpfs mount here";
  // 20000 bytes make some 120 kB of text: more than the file system holds.
  const std::string before(30000, 'o');
  for (Mode mode : {Mode::New, Mode::Append, Mode::Overwrite}) {
    Prepare(mode, folder + "/out.c", before);
    const std::vector<std::string> listing = Listing(folder);
    CliRun run = RunCli(dir, Args(mode, "full/out.c"));
    EXPECT_EQ(run.status, 1) << ModeName(mode);
    EXPECT_EQ(run.err, "tabulatrix-cli: full/out.c: Disk full.\n") << ModeName(mode);
    ExpectUntouched(mode, folder + "/out.c", before, listing, folder);
  }
  ::umount(folder.c_str());
}

TEST_F(Store, ImmutableFileAndFolder) {
  if (!RunningAsRoot()) GTEST_SKIP() << "the immutable attribute needs root";
  fs::create_directory(dir.Path("frozen"));
  const std::string path = dir.Path("frozen/out.c");
  WriteFile(path, "old");
  if (!Shell("chattr +i '" + path + "'")) GTEST_SKIP() << "no immutable attribute on this file system";
  for (Mode mode : {Mode::Append, Mode::Overwrite}) {
    CliRun run = RunCli(dir, Args(mode, "frozen/out.c"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "tabulatrix-cli: frozen/out.c: File access denied.\n");
    EXPECT_EQ(ReadFile(path), "old");
  }
  Shell("chattr -i '" + path + "'");
  // In a folder that cannot change, the file itself still can: in place.
  ASSERT_TRUE(Shell("chattr +i '" + dir.Path("frozen") + "'"));
  CliRun over = RunCli(dir, Args(Mode::Overwrite, "frozen/out.c"));
  CliRun fresh = RunCli(dir, Args(Mode::New, "frozen/new.c"));
  Shell("chattr -i '" + dir.Path("frozen") + "'");
  EXPECT_EQ(over.status, 0) << over.err;
  EXPECT_TRUE(SameBytes(ReadFile(path), Block(Args(Mode::New, "x"))));
  EXPECT_EQ(fresh.status, 1);
  EXPECT_EQ(Listing(dir.Path("frozen")), std::vector<std::string>{"out.c"});
}

TEST_F(Store, OverwriteKeepsTheFilesIdentity) {
  const std::string block = Block(Args(Mode::New, "x"));
  // A second hard link sees the new text too.
  WriteFile(dir.Path("linked.c"), "old");
  fs::create_hard_link(dir.Path("linked.c"), dir.Path("other.c"));
  EXPECT_EQ(RunCli(dir, Args(Mode::Overwrite, "linked.c")).status, 0);
  EXPECT_TRUE(SameBytes(ReadFile(dir.Path("other.c")), block));
  EXPECT_TRUE(SameBytes(ReadFile(dir.Path("linked.c")), block));

  // Extended attributes stay.
  WriteFile(dir.Path("tagged.c"), "old");
  if (::setxattr(dir.Path("tagged.c").c_str(), "user.origin", "rom", 3, 0) == 0) {
    EXPECT_EQ(RunCli(dir, Args(Mode::Overwrite, "tagged.c")).status, 0);
    char value[8] = {};
    EXPECT_EQ(::getxattr(dir.Path("tagged.c").c_str(), "user.origin", value, sizeof value), 3);
    EXPECT_EQ(std::string(value), "rom");
    EXPECT_TRUE(SameBytes(ReadFile(dir.Path("tagged.c")), block));
  }

  // Another user's file in a shared folder keeps its owner.
  if (RunningAsRoot()) {
    WriteFile(dir.Path("shared.c"), "old");
    fs::permissions(dir.Path("shared.c"), fs::perms::all);
    CliRun run = RunCli(dir, Args(Mode::Overwrite, "shared.c"), CliOptions{.unprivileged = true});
    EXPECT_EQ(run.status, 0) << run.err;
    struct stat st;
    ASSERT_EQ(::stat(dir.Path("shared.c").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 0u);
    EXPECT_TRUE(SameBytes(ReadFile(dir.Path("shared.c")), block));
  }
  // No temporary file is left beside them.
  for (const std::string& n : Listing(dir.Path(""))) EXPECT_FALSE(n.starts_with(".")) << n;
}

// SIGINT, SIGTERM, SIGHUP and SIGPIPE once some of the text is written: the
// store rolls back and the program ends by the signal. The signal comes
// with the program's fifth write (under strace), some 4 MiB into 100 MB of
// text: no race with the machine's load.
TEST_F(Store, SignalPartWayRollsBack) {
  if (!Shell("strace -o /dev/null true")) GTEST_SKIP() << "no strace, or tracing is not allowed here";
  WriteFile(dir.Path("in.bin"), std::string(16 << 20, '\x33'));
  struct SignalCase {
    Mode mode;
    bool linked;  // a second hard link: overwrite writes in place
    int sig;
    const char* name;
  };
  for (const SignalCase& c : std::vector<SignalCase>{{Mode::New, false, SIGTERM, "SIGTERM"},
                                                     {Mode::Append, false, SIGINT, "SIGINT"},
                                                     {Mode::Overwrite, false, SIGHUP, "SIGHUP"},
                                                     {Mode::Overwrite, true, SIGTERM, "SIGTERM"},
                                                     {Mode::Append, false, SIGPIPE, "SIGPIPE"}}) {
    const std::string path = dir.Path("out.c");
    const std::string before = "existing text\r\n";
    fs::remove(dir.Path("link.c"));
    Prepare(c.mode, path, before);
    if (c.linked) fs::create_hard_link(path, dir.Path("link.c"));
    const std::vector<std::string> listing = Listing(dir.Path(""));
    CliOptions traced{.wrapper = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=write,pwrite64,writev,pwritev",
                                  "-e", std::string("inject=write,pwrite64,writev,pwritev:signal=") + c.name + ":when=5"},
                      // The leak check cannot run under a tracer.
                      .environment = {"ASAN_OPTIONS=detect_leaks=0"}};
    CliRun run = RunCli(dir, Args(c.mode, "out.c"), traced);
    EXPECT_EQ(run.status, 128 + c.sig) << ModeName(c.mode) << " " << run.err;
    ExpectUntouched(c.mode, path, before, listing, dir.Path(""));
    if (c.linked) {
      EXPECT_TRUE(SameBytes(ReadFile(dir.Path("link.c")), before));
    }
  }
}

// Runs of either program on one output take turns: every block arrives
// whole, with its empty line.
TEST_F(Store, ConcurrentRunsOnOneFile) {
  WriteFile(dir.Path("a.bin"), std::string(3 << 20, '\xaa'));
  WriteFile(dir.Path("b.bin"), std::string(3 << 20, '\xbb'));
  auto args = [](const char* in, const char* name, Mode mode) {
    std::vector<std::string> a{std::string("-file:") + in, std::string("-array:") + name, "-out:out.c", "-bin2c"};
    if (mode == Mode::Overwrite) a.push_back("-overwrite");
    return a;
  };
  TempDir scratch;
  WriteFile(scratch.Path("a.bin"), ReadFile(dir.Path("a.bin")));
  WriteFile(scratch.Path("b.bin"), ReadFile(dir.Path("b.bin")));
  RunCli(scratch, args("a.bin", "A", Mode::Overwrite));
  const std::string a = ReadFile(scratch.Path("out.c"));
  RunCli(scratch, args("b.bin", "B", Mode::Overwrite));
  const std::string b = ReadFile(scratch.Path("out.c"));
  const std::string old = "existing text\r\n";

  for (int round = 0; round < 20; ++round) {
    for (Mode mode : {Mode::New, Mode::Append, Mode::Overwrite}) {
      // Replacing takes turns as appending does; a few rounds show it.
      if (mode == Mode::Overwrite && round >= 5) continue;
      Prepare(mode, dir.Path("out.c"), old);
      Mode runs = mode == Mode::Overwrite ? Mode::Overwrite : Mode::Append;
      CliProcess first = StartCli(dir, args("a.bin", "A", runs));
      CliProcess second = StartCli(dir, args("b.bin", "B", runs));
      const CliRun firstRun = FinishCli(first);
      const CliRun secondRun = FinishCli(second);
      EXPECT_EQ(firstRun.status, 0) << "round " << round << " " << ModeName(mode) << ": " << firstRun.err;
      EXPECT_EQ(secondRun.status, 0) << "round " << round << " " << ModeName(mode) << ": " << secondRun.err;
      const std::string got = ReadFile(dir.Path("out.c"));
      const std::string start = mode == Mode::Append ? old : "";
      if (mode == Mode::Overwrite)
        EXPECT_TRUE(got == a || got == b) << "round " << round << ": " << got.size() << " bytes";
      else
        EXPECT_TRUE(got == start + a + b || got == start + b + a)
            << "round " << round << " " << ModeName(mode) << ": " << got.size() << " bytes";
      EXPECT_EQ(Listing(dir.Path("")), (std::vector<std::string>{"a.bin", "b.bin", "in.bin", "out.c"}));
    }
  }
}

// A file that appears while a run looks at the name is taken as the file
// it is, never as a link to nothing: the first look is held for a second
// (under strace) while another program makes the file.
TEST_F(Store, FileAppearingWhileTheNameIsLookedAt) {
  if (!Shell("strace -o /dev/null true")) GTEST_SKIP() << "no strace, or tracing is not allowed here";
  const std::string theirs = "theirs\r\n";
  CliOptions held{.wrapper = {"strace", "-f", "-qq", "-o", "/dev/null", "-P", "out.c", "-e",
                              "trace=newfstatat,statx,stat,lstat", "-e", "inject=all:delay_exit=1000000:when=1"},
                  // The leak check cannot run under a tracer.
                  .environment = {"ASAN_OPTIONS=detect_leaks=0"}};
  CliProcess p = StartCli(dir, Args(Mode::Append, "out.c"), held);
  ::usleep(400000);
  WriteFile(dir.Path("out.c"), theirs);
  CliRun run = FinishCli(p);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(SameBytes(ReadFile(dir.Path("out.c")), theirs + Block(Args(Mode::New, "x"))));
}

// Writing in place saves the old text first, in TMPDIR or, where that
// fails (full, or the file is over the size limit there), beside the file.
TEST_F(Store, BackupFallsBackToTheFilesFolder) {
  const std::string old(30000, 'o');
  auto prepare = [&] {
    fs::remove(dir.Path("link.c"));
    WriteFile(dir.Path("out.c"), old);
    fs::create_hard_link(dir.Path("out.c"), dir.Path("link.c"));
  };
  const std::string block = Block(Args(Mode::New, "x"));
  if (RunningAsRoot()) {
    TempDir tmp;
    const std::string full = tmp.Path("full");
    fs::create_directory(full);
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=16k") == 0) {
      WriteFile(full + "/filler", std::string(16 << 10, 'f'));
      prepare();
      CliRun run = RunCli(dir, Args(Mode::Overwrite, "out.c"), CliOptions{.environment = {"TMPDIR=" + full}});
      ::umount(full.c_str());
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_TRUE(SameBytes(ReadFile(dir.Path("link.c")), block));
    }
  }
  // No backup anywhere under a size limit: the limit is the process's, so
  // the message names the file it keeps from being written, not TMPDIR.
  TempDir tmp;
  prepare();
  CliRun run = RunCli(dir, Args(Mode::Overwrite, "out.c"),
                      CliOptions{.fileSize = 20000, .environment = {"TMPDIR=" + tmp.Path("")}});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "tabulatrix-cli: out.c: I/O error 27 (file too large).\n");
  EXPECT_EQ(ReadFile(dir.Path("link.c")), old);
}

// A file that appears just before a new file takes its name is treated as
// the file it is: a link is followed, a file with two names changes under
// both. The store is held for a second (under strace) where it would
// install the new file.
TEST_F(Store, FileAppearingBeforeTheNewFileIsInstalled) {
  if (!Shell("strace -o /dev/null true")) GTEST_SKIP() << "no strace, or tracing is not allowed here";
  const std::string block = Block(Args(Mode::New, "x"));
  for (bool link : {true, false}) {
    SCOPED_TRACE(link ? "a symbolic link" : "a second name");
    for (const char* n : {"out.c", "real.c"}) fs::remove(dir.Path(n));
    WriteFile(dir.Path("real.c"), "old");
    CliOptions held{.wrapper = {"strace", "-f", "-qq", "-o", "/dev/null", "-P", "out.c", "-e", "trace=linkat,link,rename",
                                "-e", "inject=linkat,link:delay_enter=1000000:when=1"},
                    .environment = {"ASAN_OPTIONS=detect_leaks=0"}};
    CliProcess p = StartCli(dir, Args(Mode::Overwrite, "out.c"), held);
    ::usleep(500000);
    if (link)
      fs::create_symlink("real.c", dir.Path("out.c"));
    else
      fs::create_hard_link(dir.Path("real.c"), dir.Path("out.c"));
    CliRun run = FinishCli(p);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(fs::is_symlink(dir.Path("out.c")), link);
    EXPECT_TRUE(SameBytes(ReadFile(dir.Path("real.c")), block));
    EXPECT_TRUE(SameBytes(ReadFile(dir.Path("out.c")), block));
  }
}

// A second name given to the file while its replacement is written: the
// text is written in place after all, so both names see it. The first
// write is held for a second (under strace) while the test makes the link.
TEST_F(Store, NameAddedDuringAnOverwriteSeesTheNewText) {
  if (!Shell("strace -o /dev/null true")) GTEST_SKIP() << "no strace, or tracing is not allowed here";
  const std::string block = Block(Args(Mode::New, "x"));
  WriteFile(dir.Path("out.c"), "old");
  CliOptions held{.wrapper = {"strace", "-f", "-qq", "-o", "/dev/null", "-e", "trace=pwrite64", "-e",
                              "inject=pwrite64:delay_enter=1000000:when=1"},
                  .environment = {"ASAN_OPTIONS=detect_leaks=0"}};
  CliProcess p = StartCli(dir, Args(Mode::Overwrite, "out.c"), held);
  ::usleep(500000);
  fs::create_hard_link(dir.Path("out.c"), dir.Path("second.c"));
  CliRun run = FinishCli(p);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(SameBytes(ReadFile(dir.Path("out.c")), block));
  EXPECT_TRUE(SameBytes(ReadFile(dir.Path("second.c")), block));
  for (const std::string& n : Listing(dir.Path(""))) EXPECT_FALSE(n.starts_with(".tbx")) << n;
}

// The caller's own descriptor is written at its own position: what the
// shell writes before and after the run stays in order, however the name
// is spelt.
TEST_F(Store, CallersDescriptorKeepsTheShellsOrder) {
  const std::string block = Block(Args(Mode::New, "x"));
  for (const char* name : {"/dev/stdout", "/dev//stdout", "/dev/../dev/stdout", "/proc/self/fd/1"}) {
    const std::string command = "cd '" + dir.Path("") + "' && { echo A; '" + TABULATRIX_CLI +
                                "' -file:in.bin -out:" + name + " -bin2c -overwrite; echo B; } > shell.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << name;
    EXPECT_TRUE(SameBytes(ReadFile(dir.Path("shell.txt")), "A\n" + block + "B\n")) << name;
  }
}

}  // namespace

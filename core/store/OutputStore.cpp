#include "store/OutputStore.h"

#include <csignal>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "base/Errors.h"
#include "platform/StoreSystem.h"

using namespace sys::store;

namespace {

// The list a stop request walks: what each open store must undo. Only plain
// values and names made before they are listed, since the roll-back may
// run at any instruction (a signal handler) or beside any step (Windows'
// handler thread); it changes only inside a Held.
enum UndoKind : int { kNothing = 0, kCutBack = 1, kRestore = 2 };

struct Undo {
  volatile std::sig_atomic_t used;
  volatile std::sig_atomic_t kind;
  File file;      // the target
  File backup;    // its old text, for kRestore
  long long size; // its length before the store
  // What writing clears (set-ID bits, capabilities), set again after an
  // undo that wrote; or null.
  const Identity* volatile identity;
  const NameChar* volatile tempPath;    // a staging file to remove, or null
  const NameChar* volatile stagedPath;  // text staged before a file appeared in the way
};

constexpr int kSlots = 8;
Undo gUndo[kSlots];
int gArmed = 0;

// A store writes in steps of this size: between two steps a stop request
// is answered, so Ctrl+C stays prompt.
constexpr std::size_t kStep = std::size_t{1} << 20;

// Copies all of `from` to `to`, at `at` onwards or at its end (kAtEnd),
// through `buffer`. With `heldSteps`, each step is a step a roll-back must
// not meet half done; signal-safe without it.
Error CopyThrough(char* buffer, std::size_t size, File from, File to, long long at, bool heldSteps) {
  for (long long offset = 0;;) {
    std::size_t got = 0;
    if (Error error = ReadAt(from, buffer, size, offset, got)) return error;
    if (got == 0) return 0;
    std::optional<Held> step;
    if (heldSteps && kStopsOnOtherThread) step.emplace();
    if (Error error = WriteAt(to, buffer, got, at == kAtEnd ? kAtEnd : at + offset)) return error;
    offset += static_cast<long long>(got);
  }
}

Error CopyAll(File from, File to, long long at, bool heldSteps) {
  std::vector<char> buffer(kStep);
  return CopyThrough(buffer.data(), buffer.size(), from, to, at, heldSteps);
}

void UndoSlot(Undo& u) {
  if (u.kind == kCutBack) CutBack(u.file, u.size);
  if (u.kind == kRestore) {
    // A buffer on the stack: this may run in a signal handler.
    char buffer[1 << 16];
    CopyThrough(buffer, sizeof buffer, u.backup, u.file, 0, false);
    CutBack(u.file, u.size);
  }
  if (u.kind != kNothing && u.identity) RestoreAfterWriting(u.file, *u.identity);
  if (u.tempPath) RemoveName(u.tempPath);
  if (u.stagedPath) RemoveName(u.stagedPath);
  u.kind = kNothing;
  u.tempPath = nullptr;
  u.stagedPath = nullptr;
}

void RollBackAll() {
  for (Undo& u : gUndo)
    if (u.used) UndoSlot(u);
}

}  // namespace

void PrepareStopRequests() { PrepareInterrupts(RollBackAll); }

class OutputStore::Impl {
 public:
  Impl(const std::string& name, bool overwrite, bool appendable);
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  ~Impl();

  void Write(std::string_view chunk);
  void Commit();

 private:
  // How the text goes to the file (OutputStore.h). AppendWhole: an append
  // to a file that cannot be cut back, staged and put in whole at the end.
  enum class Plan { New, Append, AppendWhole, Replace, InPlace, Stream };

  void Open();
  void PlanAppend();
  void PlanOverwrite();
  void PlanInPlace();
  void DropStaging();
  void MoveStagedBesideTarget(Error error);
  File CreateScratchFile(bool withOldText);
  void WriteStep(const char* data, std::size_t size);
  bool Install();
  bool InstallNewFile();
  void StartOverOnAppearedFile();
  void WriteStagedInPlace();
  void AppendStaged();
  void InstallStaging();
  [[noreturn]] void Fail(Error error) { throw InOutError(error, name_); }
  [[noreturn]] void FailLosing(Lost what) {
    throw InOutError(std::string("Writing would lose the file's ") + what, name_);
  }
  // A scratch copy that failed: its folder is named, since the target's
  // disk may have room enough; but a size limit is the process's, not the
  // folder's, and the target is what it keeps from being written.
  [[noreturn]] void FailScratch(Error error, const char* what) {
    if (error == kTooBig) Fail(error);
    throw InOutError(error, Shown(ScratchFolder()) + " (" + what + " of " + name_ + ")");
  }
  void Arm(int kind);
  void Fill(Undo& u) const;
  void Disarm();
  void CloseAll();

  std::string name_;
  bool overwrite_;
  bool appendable_;
  Plan plan_ = Plan::New;
  Name target_;        // the file itself
  Name dir_;           // its folder, for the staging file
  File file_ = kNoFile;     // the target, locked
  File staging_ = kNoFile;  // the new text, before it takes the target's place
  File backup_ = kNoFile;   // the old text, while writing in place
  File staged_ = kNoFile;   // text staged before a file appeared in the way
  Name tempPath_;      // the staging file's name, when it has one
  Name stagedPath_;    // the staged text's name, when it has one
  std::unique_ptr<Identity, IdentityDeleter> identity_;  // what the file was
  bool movedScratch_ = false;
  long long startSize_ = 0;
  long long written_ = 0;
  int undo_ = -1;      // this store's slot in the list a stop request walks
  int kind_ = kNothing;
  int attempts_ = 0;
  bool committed_ = false;
};

OutputStore::OutputStore(const std::string& name, bool overwrite, bool appendable)
    : impl_(std::make_unique<Impl>(name, overwrite, appendable)) {}
OutputStore::~OutputStore() = default;
void OutputStore::Write(std::string_view chunk) { impl_->Write(chunk); }
void OutputStore::Commit() { impl_->Commit(); }

OutputStore::Impl::Impl(const std::string& name, bool overwrite, bool appendable)
    : name_(name), overwrite_(overwrite), appendable_(appendable) {
  // Outside any Held, before the store is first listed.
  PrepareInterrupts(RollBackAll);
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
  // A name that changes while it is looked at or opened is looked at anew.
  for (; attempts_ < 1000; ++attempts_) {
    const Look look = LookAt(name_);
    Error error = 0;
    switch (look.kind) {
      case Kind::Changed:
        continue;
      case Kind::Refused:
        // As an input that is a folder is said.
        if (look.error == kIsFolderError) throw InOutError("Is a folder", name_);
        Fail(look.error);
      case Kind::Stream:
        file_ = OpenStream(name_, overwrite_, error);
        if (file_ == kNoFile) Fail(error);
        plan_ = Plan::Stream;
        return;
      case Kind::Missing:
        if ((error = TargetOf(name_, target_))) Fail(error);
        dir_ = FolderOf(target_);
        staging_ = CreateStaging(dir_, tempPath_, error);
        if (staging_ == kNoFile) Fail(error);
        plan_ = Plan::New;
        Arm(kNothing);
        return;
      case Kind::Regular:
        if (!overwrite_ && !appendable_) {
          ConversionError refused("The file exists, and this output cannot be appended to it; " + Field::Overwrite +
                                  " replaces it.");
          refused.SetFile(name_);
          throw refused;
        }
        if ((error = TargetOf(name_, target_))) Fail(error);
        dir_ = FolderOf(target_);
        const Opened opened = OpenLocked(name_, target_, overwrite_, file_, startSize_, error);
        if (error) Fail(error);
        if (opened == Opened::kChanged) continue;
        if (opened == Opened::kStream) {
          plan_ = Plan::Stream;
          return;
        }
        Error read = 0;
        identity_.reset(ReadIdentity(file_, read));
        if (!identity_) Fail(read);
        if (overwrite_)
          PlanOverwrite();
        else
          PlanAppend();
        return;
    }
  }
  // Not a lock and not a system error: say what happened.
  throw InOutError("The name kept changing while it was opened", name_);
}

void OutputStore::Impl::PlanAppend() {
  if (Lost lost = CanRestoreAfterWriting(file_, *identity_)) FailLosing(lost);
  if (!CannotCutBack(file_)) {
    plan_ = Plan::Append;
    Arm(kCutBack);
    return;
  }
  // Nothing goes into the file until the whole text is at hand.
  staging_ = CreateScratchFile(false);
  plan_ = Plan::AppendWhole;
  Arm(kNothing);
}

void OutputStore::Impl::PlanOverwrite() {
  // A replacement would leave the file's other names with the old text, and
  // an append-only folder would keep the staging file's name for good.
  if (!HasOtherNames(*identity_) && FolderTakesReplacements(dir_)) {
    Error error = 0;
    staging_ = CreateStaging(dir_, tempPath_, error);
    if (staging_ != kNoFile) {
      Arm(kNothing);
      // Tried now on the empty file, so that a replacement that could not
      // carry everything is known before the text is made; set again once
      // the text is written.
      if (CarryIdentity(*identity_, staging_) == nullptr) {
        plan_ = Plan::Replace;
        return;
      }
      DropStaging();
    }
  }
  PlanInPlace();
}

// In place: the old text is saved before the first byte changes.
void OutputStore::Impl::PlanInPlace() {
  if (Lost lost = CanRestoreAfterWriting(file_, *identity_)) FailLosing(lost);
  backup_ = CreateScratchFile(true);
  plan_ = Plan::InPlace;
  Arm(kRestore);
}

// The staging file goes, with its name.
void OutputStore::Impl::DropStaging() {
  Held held;
  if (!tempPath_.empty()) RemoveName(tempPath_.c_str());
  tempPath_.clear();
  Close(staging_);
  Arm(kind_);
}

// In the temporary folder, or else beside the target: a failure in the one
// place, in making the file or in filling it, tries the other.
File OutputStore::Impl::CreateScratchFile(bool withOldText) {
  Error first = 0;
  // The system's folder for such files where it names one, else the
  // target's.
  std::vector<Name> folders;
  if (Name scratch = ScratchFolder(); !scratch.empty()) folders.push_back(std::move(scratch));
  folders.push_back(dir_);
  for (const Name& folder : folders) {
    Error error = 0;
    File scratch = CreateScratch(folder, error);
    if (scratch != kNoFile && withOldText) error = CopyAll(file_, scratch, 0, false);
    if (scratch != kNoFile && error == 0) return scratch;
    Close(scratch);
    if (first == 0) first = error;
  }
  FailScratch(first, withOldText ? "old text" : "new text");
}

void OutputStore::Impl::Write(std::string_view chunk) {
  for (std::size_t done = 0; done < chunk.size();) {
    const std::size_t step = std::min(kStep, chunk.size() - done);
    WriteStep(chunk.data() + done, step);
    done += step;
  }
}

void OutputStore::Impl::WriteStep(const char* data, std::size_t size) {
  // A stream has nothing to roll back, and a write to it may wait for its
  // reader: it is never held.
  std::optional<Held> step;
  if (kStopsOnOtherThread && plan_ != Plan::Stream) step.emplace();
  Error error = 0;
  switch (plan_) {
    case Plan::New:
    case Plan::Replace:
    case Plan::AppendWhole:
      error = WriteAt(staging_, data, size, written_);
      if (error && plan_ == Plan::AppendWhole) {
        // The temporary folder is full: the text goes on beside the target.
        MoveStagedBesideTarget(error);
        if ((error = WriteAt(staging_, data, size, written_))) FailScratch(error, "new text");
      }
      break;
    case Plan::Append:
    case Plan::Stream:
      error = WriteAt(file_, data, size, kAtEnd);
      break;
    case Plan::InPlace:
      error = WriteAt(file_, data, size, written_);
      break;
  }
  if (error) Fail(error);
  written_ += static_cast<long long>(size);
}

// A block staged for an append-only file moves once, with what it holds.
void OutputStore::Impl::MoveStagedBesideTarget(Error error) {
  if (movedScratch_) FailScratch(error, "new text");
  movedScratch_ = true;
  Error moved = 0;
  File other = CreateScratch(dir_, moved);
  if (other == kNoFile || CopyAll(staging_, other, 0, false) != 0) {
    Close(other);
    FailScratch(error, "new text");
  }
  std::swap(staging_, other);
  Close(other);
}

void OutputStore::Impl::Commit() {
  while (!Install())
    if (++attempts_ >= 1000) throw InOutError("The name kept changing while it was stored", name_);
  {
    Held held;
    committed_ = true;
    Disarm();
  }
  // The lock goes with the file. A close that fails is reported, though
  // the text is in place by now.
  Error error = CloseReporting(file_);
  CloseAll();
  if (error) Fail(error);
}

// The text takes its place; false when a file appeared where a new one was
// to go, and the store began again on it.
bool OutputStore::Impl::Install() {
  switch (plan_) {
    case Plan::New:
      return InstallNewFile();
    case Plan::Replace: {
      // What the file is now, under the lock: a change made meanwhile is
      // what the replacement gets, and a name it got meanwhile, or anything
      // the replacement cannot carry now, has the text written in place.
      Error error = 0;
      std::unique_ptr<Identity, IdentityDeleter> now(ReadIdentity(file_, error));
      if (!now) Fail(error);
      {
        Held held;
        identity_ = std::move(now);
        Arm(kind_);
      }
      if (HasOtherNames(*identity_) || CarryIdentity(*identity_, staging_) != nullptr) {
        WriteStagedInPlace();
        return Install();
      }
      InstallStaging();
      return true;
    }
    case Plan::AppendWhole:
      AppendStaged();
      return true;
    case Plan::InPlace: {
      Held held;
      if (Error error = CutBack(file_, written_)) Fail(error);
      if (Lost lost = RestoreAfterWriting(file_, *identity_)) FailLosing(lost);
      return true;
    }
    case Plan::Append: {
      Held held;
      if (Lost lost = RestoreAfterWriting(file_, *identity_)) FailLosing(lost);
      return true;
    }
    case Plan::Stream:
      return true;
  }
  return true;
}

bool OutputStore::Impl::InstallNewFile() {
  Error error = 0;
  {
    Held held;
    error = InstallNew(staging_, tempPath_, target_);
    Arm(kNothing);
  }
  if (error == 0) return true;
  if (error != kExists) Fail(error);
  StartOverOnAppearedFile();
  return false;
}

// A file of this name appeared since the store began: the store begins
// again on it, as on any file that was there (its lock, its links, its
// identity), and hands it the text made so far.
void OutputStore::Impl::StartOverOnAppearedFile() {
  {
    Held held;
    staged_ = std::exchange(staging_, kNoFile);
    stagedPath_ = std::move(tempPath_);
    tempPath_.clear();
    Arm(kNothing);
  }
  const long long size = std::exchange(written_, 0);
  Open();
  std::vector<char> buffer(kStep);
  for (long long at = 0; at < size;) {
    std::size_t got = 0;
    if (Error error = ReadAt(staged_, buffer.data(), buffer.size(), at, got)) Fail(error);
    if (got == 0) break;
    WriteStep(buffer.data(), got);
    at += static_cast<long long>(got);
  }
  Held held;
  Close(staged_);
  if (!stagedPath_.empty()) RemoveName(stagedPath_.c_str());
  stagedPath_.clear();
  Arm(kind_);
}

// The staged text goes over the old one after all, the old text saved
// first, as for a file that was written in place from the start.
void OutputStore::Impl::WriteStagedInPlace() {
  // Its name goes now; the file stays open for the copy.
  {
    Held held;
    if (!tempPath_.empty()) RemoveName(tempPath_.c_str());
    tempPath_.clear();
    Arm(kind_);
  }
  PlanInPlace();
  if (Error error = CopyAll(staging_, file_, 0, true)) Fail(error);
  DropStaging();
}

void OutputStore::Impl::AppendStaged() {
  if (Error error = PrepareWholeAppend(file_, startSize_, written_)) Fail(error);
  // A stop request waits until the block is in.
  Held held;
  if (Error error = CopyAll(staging_, file_, kAtEnd, false)) Fail(error);
  if (Lost lost = RestoreAfterWriting(file_, *identity_)) FailLosing(lost);
}

void OutputStore::Impl::InstallStaging() {
  Held held;
  const Error error = Replace(staging_, tempPath_, target_, file_);
  Arm(kNothing);
  if (error) Fail(error);
}

// Lists this store (or refreshes its entry) with what a stop request must
// undo now.
void OutputStore::Impl::Arm(int kind) {
  Held held;
  kind_ = kind;
  if (undo_ < 0) {
    for (int i = 0; i < kSlots; ++i)
      if (!gUndo[i].used) {
        undo_ = i;
        break;
      }
    // More stores at once than slots: this one has no roll-back on a stop.
    if (undo_ < 0) return;
    if (gArmed++ == 0) ArmInterrupts();
    gUndo[undo_].used = 1;
  }
  Fill(gUndo[undo_]);
}

// What this store must undo now; the kind last, so that an entry is whole
// before it counts.
void OutputStore::Impl::Fill(Undo& u) const {
  u.file = file_;
  u.backup = backup_;
  u.size = startSize_;
  u.identity = identity_.get();
  u.tempPath = tempPath_.empty() ? nullptr : tempPath_.c_str();
  u.stagedPath = stagedPath_.empty() ? nullptr : stagedPath_.c_str();
  u.kind = kind_;
}

// Takes this store off the list, undoing what it did unless it committed.
void OutputStore::Impl::Disarm() {
  Held held;
  if (undo_ < 0) {
    // Without a slot, the roll-back still runs here.
    if (!committed_) {
      Undo u{};
      Fill(u);
      UndoSlot(u);
    }
    return;
  }
  Undo& u = gUndo[undo_];
  if (!committed_) UndoSlot(u);
  u.kind = kNothing;
  u.tempPath = nullptr;
  u.stagedPath = nullptr;
  u.identity = nullptr;
  u.used = 0;
  undo_ = -1;
  if (--gArmed == 0) DisarmInterrupts();
}

void OutputStore::Impl::CloseAll() {
  for (File* file : {&file_, &staging_, &backup_, &staged_}) Close(*file);
}

void StoreFile(const std::string& name, bool overwrite, std::initializer_list<std::string_view> chunks) {
  OutputStore store(name, overwrite);
  for (std::string_view chunk : chunks) store.Write(chunk);
  store.Commit();
}

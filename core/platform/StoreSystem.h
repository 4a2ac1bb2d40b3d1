#pragma once

// What the output store (store/OutputStore.cpp) needs from the system, one
// implementation a system (StorePosix.cpp, StoreWin32.cpp). The store's
// sequence is written once over these; each call here is one step of it.
// Errors are the system's own codes (errno, GetLastError), 0 for none.
//
// The calls marked "signal-safe" are also made while the program is being
// stopped: from a signal handler on POSIX, from the console's handler
// thread on Windows.

#include <cstddef>
#include <cstdint>
#include <string>

namespace sys::store {

using File = std::intptr_t;
constexpr File kNoFile = -1;
using Error = int;

// A name as the system's file calls take it.
#ifdef _WIN32
using Name = std::wstring;
#else
using Name = std::string;
#endif
using NameChar = Name::value_type;

// The codes the sequence itself raises.
extern const Error kTooBig;   // beyond the size limit
extern const Error kNoRoom;   // the disk is full
extern const Error kIsFolderError;  // Refused: the name is a folder

// What a name stands for, from one look at it.
enum class Kind {
  Missing,        // nothing: a new file
  Regular,        // a regular file (through links)
  Stream,         // written as it comes: devices, FIFOs, the caller's descriptors
  Refused,        // a folder, a link to nothing, or an error: `error` says
  Changed,        // it changed while looked at: look again
};
struct Look {
  Kind kind;
  Error error = 0;
};
Look LookAt(const std::string& name);

// The file a name stands for (links resolved; the whole name on Windows),
// and the folder it is in, where staging files go.
Error TargetOf(const std::string& name, Name& target);
Name FolderOf(const Name& target);
// A name for messages, as UTF-8.
std::string Shown(const Name& name);

// Opens a stream output (Kind::Stream).
File OpenStream(const std::string& name, bool overwrite, Error& error);

// Opens the target for the store and takes the lock that makes runs take
// turns. kOpen with the file and its length under the lock; kChanged when
// the name no longer stands for the file that was opened (look again);
// kStream when it turned out to be a device (the file is open for writing).
enum class Opened { kOpen, kChanged, kStream };
Opened OpenLocked(const std::string& name, const Name& target, bool overwrite, File& file, long long& size,
                  Error& error);

// A file for new text in `folder`, unnamed where the system has such
// files; else named, its name in `path`.
File CreateStaging(const Name& folder, Name& path, Error& error);
// A file that vanishes with the process whatever ends it, for the old text
// of a file written in place or the text of an append that must go in whole.
File CreateScratch(const Name& folder, Error& error);
// Where scratch files go: the temporary folder first, then the target's.
Name ScratchFolder();

// Writes all of it at `at`, or at the end with kAtEnd (appends, streams).
// Signal-safe.
constexpr long long kAtEnd = -1;
Error WriteAt(File file, const char* data, std::size_t size, long long at);
// Up to `size` bytes at `at`; 0 in `got` at the end. Signal-safe.
Error ReadAt(File file, char* data, std::size_t size, long long at, std::size_t& got);
// Cuts the file back to `size`. Signal-safe.
Error CutBack(File file, long long size);
// Removes a staging file's name. Signal-safe.
void RemoveName(const NameChar* path);
// Closes the file (kNoFile is none; the variable is kNoFile after it); the
// error of a close that fails (a file system that reports write errors only
// then).
Error CloseReporting(File& file);
inline void Close(File& file) { (void)CloseReporting(file); }

// Gives the staging file the target's name, only where none exists yet;
// `path` is cleared once the staging file has no name of its own left.
// kExists where the name is taken.
extern const Error kExists;
Error InstallNew(File staging, Name& path, const Name& target);
// Puts the staging file in the target's place. `target` may be closed on
// the way (Windows, where an open file cannot be replaced); `path` is
// cleared once the staging file's own name is gone.
Error Replace(File& staging, Name& path, const Name& target, File& targetFile);

// What a file is beyond its text: owner, mode, ACL, capabilities, flags,
// its number of names. Only this half knows what it holds.
struct Identity;
struct IdentityDeleter {
  void operator()(Identity* identity) const;
};
Identity* ReadIdentity(File file, Error& error);
bool HasOtherNames(const Identity& identity);
// What a store could not keep of a file, for the message that says so;
// nullptr when everything is kept.
using Lost = const char*;
// Gives a replacement the old file's identity, after its text is written.
Lost CarryIdentity(const Identity& old, File replacement);
// Whether the folder lets a replacement take the file's place and its
// staging file's name go again (an append-only folder does not).
bool FolderTakesReplacements(const Name& folder);
// Writing clears some of what a file is (the set-ID bits, the
// capabilities); whether they can be set again afterwards, tried without
// changing anything, and setting them again. The second is signal-safe.
Lost CanRestoreAfterWriting(File file, const Identity& old);
Lost RestoreAfterWriting(File file, const Identity& old);

// A file that can never be cut back (append-only): its text goes in whole
// or not at all.
bool CannotCutBack(File file);
// Everything that could stop `size` bytes part way at the end (`at`) of
// such a file, checked before the first: the size limit, the room.
Error PrepareWholeAppend(File file, long long at, long long size);

// Stop requests (SIGINT, SIGTERM, SIGHUP, SIGPIPE on POSIX; Ctrl+C,
// Ctrl+Break, closing the console on Windows) wait while a Held lives; they
// then roll back every open store through the function given to
// PrepareInterrupts and end the program as the request would have.
// Helds nest.
class Held {
 public:
  Held();
  ~Held();
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
};
// On Windows the handler runs on a thread of its own, so each step that
// the roll-back could meet half done holds it off; on POSIX the handler
// runs between two system calls and a step needs no holding.
extern const bool kStopsOnOtherThread;
// Called outside any Held, before the first store is armed: Windows sets
// its console handler here, and starts the thread that rolls back, once for
// the process (setting the handler takes the console's lock).
void PrepareInterrupts(void (*rollBackAll)());
// Inside a Held: when the first store is armed, and when the last is
// disarmed.
void ArmInterrupts();
void DisarmInterrupts();

}  // namespace sys::store

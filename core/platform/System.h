#pragma once

// What the core and the two programs need from the operating system. Each
// system has one implementation (SystemPosix.cpp, SystemWin32.cpp, with the
// store's half in StorePosix.cpp, StoreWin32.cpp), chosen by the build;
// nothing outside this folder includes a system header. The same files also
// give IoErrorText (Errors.h) its table of this system's error codes.
//
// Names are UTF-8 text everywhere in the program; they become the system's
// own form (UTF-16 on Windows) only here. Errors are thrown as InOutError
// with the system's own error code.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sys {

// The line break of text written to standard output and standard error:
// LF, or CR LF on Windows. Files always get CR LF.
extern const char* const kConsoleLineBreak;

// Called first by each program: a file size limit fails the write instead
// of ending the process, and no system dialog waits for a user.
void PrepareProcess();

// The program's arguments after its own name, as the system passes them:
// argv on POSIX, the command line split by SplitCommandLine on Windows.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// Writes all bytes to standard output (1) or standard error (2).
void WriteStandard(int stream, std::string_view bytes);

// True for an existing file that is not a directory.
bool IsExistingFile(const std::string& name);
// Why IsExistingFile said false: kIsFolder, or the system's error code of
// looking the name up.
constexpr int kIsFolder = -1;
int MissingFileError(const std::string& name);

// A file open for reading; -1 is none.
using Handle = std::intptr_t;
struct OpenedInput {
  Handle handle;
  bool regular;  // false for pipes, devices: read once, size unknown
};
OpenedInput OpenInput(const std::string& name);
std::uint64_t InputSize(Handle file, const std::string& name);
// Up to n bytes; 0 at the end.
std::size_t ReadInput(Handle file, void* buffer, std::size_t n, const std::string& name);
void CloseInput(Handle file);

// Called first by a helper thread: signals go to the program's other
// threads (a stop signal's roll-back runs on the thread that writes).
void TakeNoSignals();

// Bytes of memory the machine could still give this process.
unsigned long long AvailableMemory();

// Large zero-filled blocks from the system, whose pages are only taken when
// touched; nullptr when there is no memory.
void* MapPages(std::size_t bytes);
// Grows a mapped block, moving it if need be; nullptr when the system
// cannot do that (the block is then unchanged).
void* RemapPages(void* block, std::size_t oldBytes, std::size_t newBytes);
void UnmapPages(void* block, std::size_t bytes);
// The alignment MapPages gives (huge pages where the system has them).
std::size_t PageBlock();
// A hint that the block is about to be filled; may do nothing.
void AdviseHugePages(void* data, std::size_t bytes);
// Takes the pages of a mapped block now, as writing would, without
// changing a byte of it; false where the system cannot (nothing is done).
bool PopulatePages(void* data, std::size_t bytes);


}  // namespace sys

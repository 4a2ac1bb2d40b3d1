#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

// One store of one output file: the text arrives in chunks, and the file
// either gets all of it or stays as it was.
//
// States:
//   open        after the constructor. The target is locked (an existing
//               file) and nothing of the new text is visible yet, except
//               while appending (the bytes go to the file's end) and while
//               writing in place (the old content is saved first).
//   committed   after Commit(): the new text is in place; the lock is gone.
//   rolled back on destruction without Commit(), after a failed Write() or
//               Commit(), or when SIGINT, SIGTERM, SIGHUP or SIGPIPE arrives
//               while open (the program then ends by that signal): a new
//               file was never created, an appended one is cut back to its
//               length before this store, a replaced one keeps its old
//               content, and no temporary file is left.
//
// How each output is written:
//   missing file        written to an unnamed file in the target's folder,
//                       linked into place on commit; if a file of that name
//                       appeared meanwhile it is appended to (or replaced,
//                       with `overwrite`) under its lock instead.
//   append              an exclusive lock on the file for the whole store, so
//                       that runs of either program take turns; O_APPEND.
//   overwrite           a file beside the target renamed over it, when the
//                       new file can carry everything the old one had (mode,
//                       owner and group, extended attributes, no other hard
//                       links); otherwise written in place, with the old
//                       content saved in a temporary file first and put back
//                       on failure. If neither can be done, the error is
//                       raised before the target is touched.
//   not a regular file  devices, FIFOs, and the descriptors the caller gave
//                       (/dev/stdout, /dev/fd/N): written in place, appended
//                       with O_APPEND; nothing to roll back.
//
// On Windows the same holds, by the system's own means: a staging file
// beside the target under a short name, MoveFileExW for a new file,
// ReplaceFileW for an overwrite, LockFileEx on one byte far beyond the text
// for taking turns, a backup that deletes itself on close for writing in
// place, and Ctrl+C, Ctrl+Break or closing the console in place of the
// signals. Devices (NUL, CON) are written as they come.
//
// Every failure throws InOutError carrying the output's name.
class OutputStore {
 public:
  OutputStore(const std::string& name, bool overwrite);
  OutputStore(const OutputStore&) = delete;
  OutputStore& operator=(const OutputStore&) = delete;
  ~OutputStore();

  void Write(std::string_view chunk);
  void Commit();

 private:
  // The system's half: one for each system the program is built for.
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// A whole store in one call: every chunk in order, then commit.
void StoreFile(const std::string& name, bool overwrite, std::initializer_list<std::string_view> chunks);

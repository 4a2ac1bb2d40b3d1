#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

// One store of one output file: the text arrives in chunks, and the file
// either gets all of it or stays as it was. The sequence is written once
// here (OutputStore.cpp); each system gives only its steps
// (platform/StoreSystem.h).
//
// States:
//
//     constructor --> open --Commit()--> committed
//                      |
//                      +-- destruction, a failed Write() or Commit(), or a
//                          stop request while open --> rolled back
//
//   open        the target is locked (an existing file) and listed with
//               what a stop request must undo; nothing of the new text is
//               visible yet, except while appending (the bytes go to the
//               file's end) and while writing in place (the old text is
//               saved first).
//   committed   the new text is in place; the store is off the list, the
//               lock is gone.
//   rolled back a new file was never created, an appended one is cut back
//               to its length before this store, a replaced one keeps its
//               old text, and no staging file is left. A stop request
//               (SIGINT, SIGTERM, SIGHUP, SIGPIPE; Ctrl+C, Ctrl+Break or
//               closing the console on Windows) walks the list, rolls every
//               open store back and ends the program as it would have.
//
// How each output is written:
//   missing file        written to a staging file in the target's folder
//                       (unnamed where the system allows), given the name on
//                       commit; if a file of that name appeared meanwhile,
//                       the store begins again on it as on any existing file
//                       and hands it the text made so far.
//   append              an exclusive lock on the file for the whole store, so
//                       that runs of either program take turns; the text goes
//                       to the end. A file that can never be cut back
//                       (append-only) gets it staged first and put in whole,
//                       after the size limit and the room are checked. What
//                       writing clears (set-ID bits, capabilities) is put
//                       back, or the store fails before the first byte.
//   overwrite           a file beside the target renamed over it, when the
//                       new file can carry everything the old one had (owner,
//                       mode, ACL, capabilities, extended attributes, flags;
//                       one name; a folder that lets names go); otherwise
//                       written in place, with the old text saved in a
//                       scratch file first and put back on failure. If
//                       neither can be done, the error is raised before the
//                       target is touched.
//   not a regular file  devices, FIFOs, and the descriptors the caller gave
//                       (/dev/stdout, /dev/fd/N; NUL, CON): written as they
//                       come; nothing to roll back.
//
// Every failure throws InOutError carrying the output's name, or the name
// of the scratch file that could not be written.
// Takes the stop requests (Ctrl+C, Ctrl+Break, closing the console) from
// the program's start on: one that comes before any output is open then
// ends the program with the interrupt's status as a later one does, where
// the system's own handling may end it with 0 (Wine's).
void PrepareStopRequests();

class OutputStore {
 public:
  // `appendable` false: without `overwrite` an existing regular file is
  // refused (ConversionError, its place the name), as a record file after
  // another is no record file.
  OutputStore(const std::string& name, bool overwrite, bool appendable = true);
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

#pragma once

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/Failure.h"
#include "base/Said.h"

// A text that is not a valid integer; the message is the one the user sees.
// It quotes the text as passed, so it is kept whole, NUL bytes included:
// what() would end at the first one (ErrorMessage gives it whole).
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(std::string message) : std::runtime_error(message), message_(std::move(message)) {}
  // A message that names fields: the session names them (NameFields)
  // before anyone shows it.
  explicit ConversionError(Said message)
      : std::runtime_error(message.Plain()), message_(message.Plain()), said_(std::move(message)) {}
  const std::string& Message() const { return message_; }
  // The message as named so far (to its first NUL byte).
  const char* what() const noexcept override { return message_.c_str(); }
  bool NamesFields() const { return said_.NamesFields(); }
  template <class Name>
  void NameFields(Name name) {
    if (!said_.NamesFields()) return;
    message_ = said_.Named(name);
    said_ = Said();
  }
  // Where the text stood: a record's field's file and line; empty for the
  // number fields.
  const std::string& File() const { return file_; }
  std::uint64_t Line() const { return line_; }
  void SetFile(std::string file) { file_ = std::move(file); }
  void SetLine(std::uint64_t line) { line_ = line; }

 private:
  std::string message_;
  Said said_;
  std::string file_;
  std::uint64_t line_ = 0;
};

// A file that exists but cannot be opened, read or written. The message is
// the user-facing text for the system's error code; the file's name, where
// known, is kept beside it for front ends that name it.
class InOutError : public std::runtime_error {
 public:
  explicit InOutError(int errorCode, std::string fileName = {});
  // A file error that no system code names, such as what an overwrite
  // would lose.
  InOutError(const std::string& message, std::string fileName);
  const std::string& FileName() const { return fileName_; }
  // The system's error code; 0 for a message of the program's own.
  int Code() const { return code_; }

 private:
  std::string fileName_;
  int code_ = 0;
};

// Memory ran out, or a result would be far larger than memory can hold.
class OutOfMemoryError : public std::runtime_error {
 public:
  OutOfMemoryError() : std::runtime_error("Out of memory") {}
  // The input whose reading or text ran out of room, and why, in words
  // ("it is larger than half of the free memory"): a console says them.
  OutOfMemoryError(std::string place, std::string cause)
      : std::runtime_error("Out of memory"), place_(std::move(place)), cause_(std::move(cause)) {}
  const std::string& Place() const { return place_; }
  const std::string& Cause() const { return cause_; }
  void SetPlace(std::string place) { place_ = std::move(place); }

 private:
  std::string place_;
  std::string cause_;
};

// "File not found", "File access denied", "Disk full", "Too many open files"
// or "I/O error <code>" for a system error code (errno, or a Windows code);
// each system's table stands in core/platform.
std::string IoErrorText(int errorCode);

// The message as a console prints it, with the error report's full stop:
// where the text is a bare "I/O error <code>", fixed English words for the
// codes users meet follow in parentheses ("I/O error 36 (file name too
// long)."). Not the C library's text, which follows the locale.
std::string ConsoleErrorMessage(const std::exception& e);
// A failure's reason as a console prints it, by the same rule.
std::string ConsoleReason(const Failure& failure);

// The words for a system error code that IoErrorText gives only as a
// number; empty for the others. Each system's table stands in core/platform.
std::string IoErrorWords(int errorCode);

// The message of any exception as the user sees it (std::bad_alloc is
// "Out of memory").
std::string ErrorMessage(const std::exception& e);

// The error report's rule: a full stop is added when the text's last
// character sorts after '.' (a letter or a digit does, ')' or ' ' does not).
std::string WithFullStop(std::string message);

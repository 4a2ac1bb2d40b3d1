/*
 * Turns exceptions into the texts and Failure values that front ends show. FailureOf sorts an
 * exception by its type and takes the reason from ErrorMessage; ConsoleReason then words the
 * result for a console. A ConversionError that names fields must have had NameFields called first,
 * since only its plain text is carried over.
 */
#include "base/Errors.h"

#include <cstdio>
#include <new>
#include <utility>


InOutError::InOutError(int errorCode, std::string fileName)
    : std::runtime_error(IoErrorText(errorCode)), fileName_(std::move(fileName)), code_(errorCode) {}

InOutError::InOutError(const std::string& message, std::string fileName)
    : std::runtime_error(message), fileName_(std::move(fileName)) {}

std::string ErrorMessage(const std::exception& e) {
  // The library's own what() differs between implementations, so it is replaced. A length_error,
  // as from a string asked to grow past its limit, counts as memory too.
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e))
    return "Out of memory";
  if (const auto* conversion = dynamic_cast<const ConversionError*>(&e)) return conversion->Message();
  return e.what();
}

std::string WithFullStop(std::string message) {
  // "Disk full" gains a stop, while a text ending in '.' or ')' does not. Without the cast, bytes
  // from 0x80 up could be negative and miss theirs.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

std::string ConsoleErrorMessage(const std::exception& e) { return ConsoleReason(FailureOf(e)); }

Failure FailureOf(const std::exception& e) {
  Failure failure;
  failure.reason = ErrorMessage(e);
  if (const auto* io = dynamic_cast<const InOutError*>(&e)) {
    failure.kind = Failure::Kind::File;
    failure.file = io->FileName();
    // Code 0 marks a message of the program's own, which has no code to explain.
    if (io->Code() != 0 && failure.reason.Plain() == IoErrorText(io->Code())) failure.codeWords = IoErrorWords(io->Code());
  } else if (const auto* conversion = dynamic_cast<const ConversionError*>(&e)) {
    failure.kind = Failure::Kind::Value;
    failure.file = conversion->File();
    failure.line = conversion->Line();
  } else if (const auto* memory = dynamic_cast<const OutOfMemoryError*>(&e)) {
    failure.kind = Failure::Kind::Memory;
    failure.file = memory->Place();
    failure.cause = memory->Cause();
  } else if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e)) {
    failure.kind = Failure::Kind::Memory;
  } else {
    failure.kind = Failure::Kind::File;
  }
  return failure;
}

std::string ConsoleReason(const Failure& failure) {
  const std::string& reason = failure.reason.Plain();
  // A known cause goes before the code's words, and both forms bring their own full stop.
  if (!failure.cause.empty()) return reason + ": " + failure.cause + ".";
  if (!failure.codeWords.empty()) return reason + " (" + failure.codeWords + ").";
  return WithFullStop(reason);
}

#include "base/Errors.h"

#include <cstdio>
#include <new>
#include <utility>


InOutError::InOutError(int errorCode, std::string fileName)
    : std::runtime_error(IoErrorText(errorCode)), fileName_(std::move(fileName)), code_(errorCode) {}

InOutError::InOutError(const std::string& message, std::string fileName)
    : std::runtime_error(message), fileName_(std::move(fileName)) {}

std::string ErrorMessage(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) || dynamic_cast<const std::length_error*>(&e))
    return "Out of memory";
  if (const auto* conversion = dynamic_cast<const ConversionError*>(&e)) return conversion->Message();
  return e.what();
}

std::string WithFullStop(std::string message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') message += '.';
  return message;
}

std::string ConsoleErrorMessage(const std::exception& e) {
  std::string message = ErrorMessage(e);
  if (const auto* memory = dynamic_cast<const OutOfMemoryError*>(&e); memory && !memory->Cause().empty())
    return message + ": " + memory->Cause() + ".";
  const auto* io = dynamic_cast<const InOutError*>(&e);
  const std::string words = io && io->Code() != 0 && message == IoErrorText(io->Code()) ? IoErrorWords(io->Code()) : "";
  return words.empty() ? WithFullStop(message) : message + " (" + words + ").";
}

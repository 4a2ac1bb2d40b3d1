#include "Errors.h"

#include <cstdio>
#include <new>
#include <utility>

#include "platform/System.h"

InOutError::InOutError(int errorCode, std::string fileName)
    : std::runtime_error(IoErrorText(errorCode)), fileName_(std::move(fileName)) {}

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

void EnsureResultFits(unsigned long long textBytes, unsigned long long inputBytes) {
  if (textBytes <= 256ULL * inputBytes + (64ULL << 20)) return;
  EnsureMemoryFor(textBytes);
}

void EnsureMemoryFor(unsigned long long bytes) {
  // Small results never need the look-up.
  if (bytes < (64ULL << 20)) return;
  // Half of what is free: storing the result and the page cache behind the
  // file need room too, and the machine must stay usable.
  if (bytes > sys::AvailableMemory() / 2) throw OutOfMemoryError();
}

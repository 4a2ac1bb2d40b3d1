#pragma once

#include <cstdint>
#include <optional>
#include <string>

// How the record commands read their input and shape the image.
enum class InputFormat {
  Mhx,   // S1 and S2 records; the extent counts records without data too
  Srec,  // S1, S2 and S3 records
  Ihex,  // Intel HEX
};

// Addresses FIRST to LAST, both included.
struct AddressWindow {
  std::uint32_t first = 0;
  std::uint32_t last = 0;
  std::uint64_t Size() const { return std::uint64_t{last} - first + 1; }
};

struct ImageOptions {
  InputFormat format = InputFormat::Mhx;
  bool verify = false;           // check record lengths and checksums
  std::uint8_t fill = 0xFF;      // the byte of every address no record sets
  std::optional<AddressWindow> window;
};

// The record switches as given, texts until a command reads them; absent
// ones keep the defaults.
struct RecordSettings {
  std::optional<std::string> input;  // -input:
  bool verify = false;               // -verify
  std::optional<std::string> fill;   // -fill:
  std::optional<std::string> range;  // -range:
  bool Any() const { return input || verify || fill || range; }
};

// Checks the texts: a text that is no number throws the integer rule's
// ConversionError, a value the switch does not take a ConversionError that
// names the switch.
ImageOptions ParseRecordSettings(const RecordSettings& settings);

#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// UF2: 512-byte blocks, each carrying up to 476 bytes for one target
// address, every field a little-endian 32-bit word.
namespace uf2 {

inline constexpr std::uint32_t kMagicStart0 = 0x0A324655;
inline constexpr std::uint32_t kMagicStart1 = 0x9E5D5157;
inline constexpr std::uint32_t kMagicEnd = 0x0AB16F30;
inline constexpr std::size_t kBlock = 512;
inline constexpr std::size_t kPayload = 256;   // what this program writes a block
inline constexpr std::size_t kMostPayload = 476;
inline constexpr std::uint32_t kNotMainFlash = 0x1;
inline constexpr std::uint32_t kFileContainer = 0x1000;
inline constexpr std::uint32_t kFamilyPresent = 0x2000;
inline constexpr std::uint32_t kAbsoluteFamily = 0xE48BFF57;
// The block an RP2350 file carries first so that the boot ROM's drag and
// drop works with partition tables (its erratum E10).
inline constexpr std::uint32_t kRp2350AbsoluteBlock = 0x10FFFF00;

// A family the bootloaders know by name.
struct Family {
  std::string_view name;
  std::uint32_t id;
  // The boot ROM erases whole sectors of this size before it writes a
  // page of one: runs are widened to them (0: none).
  std::uint32_t sector = 0;
  // Where an application starts behind the usual bootloader (0: anywhere),
  // and what that address assumes.
  std::uint32_t application = 0;
  std::string_view behind = {};
  // The RP2350's: the absolute-family block is written first.
  bool absoluteBlock = false;
};

std::span<const Family> Families();
// By name in any case; null for none.
const Family* FindFamily(std::string_view name);
const Family* FamilyOf(std::uint32_t id);
// "rp2040 (0xE48BFF56)" or "0x12345678".
std::string FamilyText(std::uint32_t id);
// The names, comma-separated, for a message.
std::string FamilyNames();

// What -family: asks for: the family, and whether the image may start
// below its application address.
struct FamilyRequest {
  std::uint32_t id = 0;
  bool anywhere = false;
  const Family* Known() const { return FamilyOf(id); }
};

inline std::uint32_t Get32(const std::uint8_t* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}
inline void Put32(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
  p[2] = static_cast<std::uint8_t>(v >> 16);
  p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace uf2

#include "image/Uf2.h"

#include "base/Text.h"

namespace uf2 {

namespace {

// The IDs are the format's family list's. The application addresses are
// those of the bootloaders these boards ship with: a SAM D21 board's 8 KiB
// bootloader, a SAM D51's 16 KiB one, and on the nRF52840 the bootloader
// with SoftDevice S140 6.1.x in front (S140 7.x needs 0x27000: write
// -family:nrf52840,anywhere with the image at its place).
constexpr Family kFamilies[] = {
    {"rp2040", 0xE48BFF56, 4096},
    {"rp2350-arm-s", 0xE48BFF59, 4096, 0, {}, true},
    {"rp2350-riscv", 0xE48BFF5A, 4096, 0, {}, true},
    {"rp2350-arm-ns", 0xE48BFF5B, 4096, 0, {}, true},
    {"absolute", 0xE48BFF57},
    {"data", 0xE48BFF58},
    {"nrf52840", 0xADA52840, 0, 0x26000, "the UF2 bootloader with SoftDevice S140 6.1.x"},
    {"nrf52833", 0x621E937A},
    {"nrf52", 0x1B57745F},
    {"samd21", 0x68ED2B88, 0, 0x2000, "the 8 KiB UF2 bootloader"},
    {"samd51", 0x55114460, 0, 0x4000, "the 16 KiB UF2 bootloader"},
    {"stm32f4", 0x57755A57},
    {"esp32", 0x1C5F21B0},
    {"esp32s2", 0xBFDD4EEE},
    {"esp32s3", 0xC47E5767},
};

}  // namespace

std::span<const Family> Families() { return kFamilies; }

const Family* FindFamily(std::string_view name) {
  const std::string lower = LowerAscii(std::string(name));
  for (const Family& f : kFamilies)
    if (f.name == lower) return &f;
  return nullptr;
}

const Family* FamilyOf(std::uint32_t id) {
  for (const Family& f : kFamilies)
    if (f.id == id) return &f;
  return nullptr;
}

std::string FamilyText(std::uint32_t id) {
  const Family* f = FamilyOf(id);
  return f ? std::string(f->name) + " (" + HexText(id, 8) + ")" : HexText(id, 8);
}

std::string FamilyNames() {
  std::string names;
  for (const Family& f : kFamilies) {
    if (!names.empty()) names += ", ";
    names += f.name;
  }
  return names;
}

}  // namespace uf2

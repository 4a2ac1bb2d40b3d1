/*
 * Checks the object files laid out for an array: their size, their bytes, their alignment and the
 * target they are made for. The tests describe an array in an ObjectContents, build an ObjectFile
 * for a target and, where the bytes matter, collect what Write hands out. Many loop over
 * ObjectTargets(), so a target added to that table is tested too, and SCOPED_TRACE names the one
 * that failed. The tests of ObjectTargetLike go the other way, from the first bytes of an existing
 * object to a target. Refusals arrive as ConversionError, and their text is compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Errors.h"
#include "objects/ObjectFile.h"

namespace {

// The size is given apart from the bytes, so a test can describe an array of several GiB without
// holding it in memory. A caller that goes on to Write passes bytes of that same length.
ObjectContents Array(std::uint64_t size, std::span<const std::uint8_t> bytes = {}) {
  ObjectContents contents;
  contents.name = "Tab";
  contents.bytes = bytes;
  contents.size = size;
  contents.constants = {{"Tab_length", size}};
  return contents;
}

// A size a 32-bit field cannot hold, passed as a size alone: the layout is
// made, and refused, before any byte would be read.
TEST(ObjectFile, WhatOnlyWideFieldsHoldIsRefusedByEveryOtherFormat) {
  // 5 * 2^30 = 5368709120, above the 4294967296 that 32 bits can count. The operand is widened
  // before the shift, which would overflow an int.
  const std::uint64_t size = std::uint64_t{5} << 30;
  for (const ObjectTarget& target : ObjectTargets()) {
    SCOPED_TRACE(target.name);
    // Being 64-bit is not enough: the 64-bit COFF and Mach-O targets are expected to refuse this
    // size as well.
    const bool wide = target.format == ObjectTarget::Format::Elf && target.is64;
    if (wide) {
      const ObjectFile object(target, Array(size));
      // Strictly greater, because the headers and tables around the array take room too.
      EXPECT_GT(object.FileSize(), size);
    } else {
      try {
        ObjectFile object(target, Array(size));
        ADD_FAILURE() << "taken";
      } catch (const ConversionError& e) {
        const std::string said = target.name + " holds files of up to 4 GiB: an array of 5368709120 bytes makes one of ";
        // This has to stop the test on a mismatch, since the next line cuts the message at
        // said.size() and reads a number there; a shorter message would make substr throw.
        ASSERT_EQ(e.Message().substr(0, said.size()), said);
        EXPECT_GT(std::stoull(e.Message().substr(said.size())), size);
      }
    }
  }
}

// What Write gives is the size laid out, the array's bytes whole in it, and
// the same every time: no time stamp, nothing of the machine.
TEST(ObjectFile, WritesTheLaidOutSizeWithTheBytesWholeAndTheSameEachTime) {
  std::vector<std::uint8_t> bytes(3 << 20);
  // The i / 251 term keeps neighbouring stretches of 256 bytes from being alike: byte 0 is 0,
  // while byte 256 is (1792 + 1) mod 256 = 1. A block written twice or out of place therefore
  // shows up in the search below.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  for (const ObjectTarget& target : ObjectTargets()) {
    SCOPED_TRACE(target.name);
    const ObjectFile object(target, Array(bytes.size(), bytes));
    // The sink may be called many times, so the chunks are joined in the order they come. Calling
    // this twice on one object also shows that Write leaves nothing behind that changes a second
    // run.
    auto written = [&] {
      std::string out;
      object.Write([&out](std::string_view chunk) { out += chunk; });
      return out;
    };
    const std::string first = written();
    EXPECT_EQ(first.size(), object.FileSize());
    // The string is built from iterators, so zero bytes in the array do not cut the search short.
    EXPECT_NE(first.find(std::string(bytes.begin(), bytes.end())), std::string::npos);
    EXPECT_EQ(written(), first);
  }
}

// Builds a header of size zero bytes and lays each field over it at its offset. Nothing checks the
// bounds, so offset plus field length must stay within size.
std::vector<std::uint8_t> Head(std::initializer_list<std::pair<std::size_t, std::vector<std::uint8_t>>> fields,
                               std::size_t size) {
  std::vector<std::uint8_t> head(size);
  for (const auto& [at, field] : fields) std::copy(field.begin(), field.end(), head.begin() + static_cast<long>(at));
  return head;
}

// like: copies what says the machine and its ABI from the first bytes of a
// compiler's object, and names the table's row where one matches.
TEST(ObjectFile, LikeTakesTheTargetFromAnObjectsHead) {
  struct Case {
    std::string what;
    std::vector<std::uint8_t> head;
    std::string name;
    ObjectTarget::Format format;
    bool is64, bigEndian;
    std::uint32_t machine, flags;
    // The size of the target's C long: 8 for 64-bit ELF and Mach-O, but 4 for COFF even on x86-64.
    unsigned longBytes;
    // Whether C symbols get a leading underscore, as they do on i386 COFF and on Mach-O.
    bool underscore;
  };
  // ELF fields are read in the byte order the head itself states. For the big-endian ARM row, {0,
  // 40} at offset 18 is machine 40 and {5, 0, 0, 0} at 36 is 0x05000000; read the other way they
  // would be 0x2800 and 5. The flags lie at 48 in the 64-bit header, whose address fields are
  // wider. A machine without a row in the table is still taken, and named by its number: 0x99 is
  // 153.
  const std::vector<Case> cases = {
      {"rv64 lp64d", Head({{0, {0x7F, 'E', 'L', 'F', 2, 1, 1}}, {18, {243, 0}}, {48, {5, 0, 0, 0}}}, 64),
       "like:x.o (elf64-littleriscv)", ObjectTarget::Format::Elf, true, false, 243, 5, 8, false},
      {"big-endian ARM", Head({{0, {0x7F, 'E', 'L', 'F', 1, 2, 1}}, {18, {0, 40}}, {36, {5, 0, 0, 0}}}, 52),
       "like:x.o (elf32-bigarm)", ObjectTarget::Format::Elf, false, true, 40, 0x05000000, 4, false},
      {"an unknown ELF machine", Head({{0, {0x7F, 'E', 'L', 'F', 1, 1, 1}}, {18, {0x99, 0}}}, 52),
       "like:x.o (machine 153)", ObjectTarget::Format::Elf, false, false, 0x99, 0, 4, false},
      {"COFF i386", Head({{0, {0x4C, 0x01}}}, 20), "like:x.o (pe-i386)", ObjectTarget::Format::Coff, false, false,
       0x14C, 0, 4, true},
      {"a big COFF object", Head({{0, {0, 0, 0xFF, 0xFF, 2, 0, 0x64, 0x86}}}, 56), "like:x.o (pe-x86-64)",
       ObjectTarget::Format::Coff, true, false, 0x8664, 0, 4, false},
      {"Mach-O arm64", Head({{0, {0xCF, 0xFA, 0xED, 0xFE, 0x0C, 0, 0, 1}}}, 32), "like:x.o (mach-o-arm64)",
       ObjectTarget::Format::MachO, true, false, 0x0100000C, 0, 8, true},
  };
  // Mach-O's build version, from its own command or from the older ones
  // that say an OS's minimum (iOS 11 here: platform 2).
  const auto macho = [](std::vector<std::uint8_t> command) {
    // The 1 at offset 16 is the number of load commands; without it the command appended after the
    // 32-byte header would not be counted.
    std::vector<std::uint8_t> head = Head({{0, {0xCF, 0xFA, 0xED, 0xFE, 0x0C, 0, 0, 1}}, {16, {1}}}, 32);
    head.insert(head.end(), command.begin(), command.end());
    return ObjectTargetLike(head, "x.o");
  };
  // Versions keep the major number in the upper half: the bytes 0, 0, 13, 0 read little-endian are
  // 0x000D0000, version 13.0. This command states its platform, 1, in a field of its own.
  const ObjectTarget built = macho({0x32, 0, 0, 0, 24, 0, 0, 0, 1, 0, 0, 0, 0, 0, 13, 0, 0, 0, 14, 0, 0, 0, 0, 0});
  EXPECT_EQ(std::vector<std::uint32_t>({built.platform, built.minOs, built.sdk}),
            std::vector<std::uint32_t>({1, 0x000D0000, 0x000E0000}));
  // This older command has no platform field, so the 2 expected below has to follow from the
  // command's number, 0x25.
  const ObjectTarget ios = macho({0x25, 0, 0, 0, 16, 0, 0, 0, 0, 0, 11, 0, 0, 0, 12, 0});
  EXPECT_EQ(std::vector<std::uint32_t>({ios.platform, ios.minOs, ios.sdk}),
            std::vector<std::uint32_t>({2, 0x000B0000, 0x000C0000}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ObjectTarget like = ObjectTargetLike(c.head, "x.o");
    EXPECT_EQ(like.name, c.name);
    EXPECT_EQ(like.format, c.format);
    EXPECT_EQ(like.is64, c.is64);
    EXPECT_EQ(like.bigEndian, c.bigEndian);
    EXPECT_EQ(like.machine, c.machine);
    EXPECT_EQ(like.flags, c.flags);
    EXPECT_EQ(like.longBytes, c.longBytes);
    EXPECT_EQ(like.underscore, c.underscore);
  }
}

TEST(ObjectFile, LikeRefusesWhatIsNoObjectNamingTheFile) {
  // The order of the checks shows in the short heads: six bytes with class 3 are refused for the
  // class, six with class 1 for their length. A COFF machine number alone is not enough either:
  // two bytes are too few, and a head with 0xF0 at offset 16, the size of an optional header, is
  // refused as well.
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {{'h', 'e', 'l', 'l', 'o'}, "it begins as no ELF, COFF or 64-bit Mach-O object"},
      {{}, "it begins as no ELF, COFF or 64-bit Mach-O object"},
      {Head({{0, {0x7F, 'E', 'L', 'F', 2, 1, 1}}}, 40), "its ELF header is cut short"},
      {Head({{0, {0x7F, 'E', 'L', 'F', 3, 1, 1}}}, 64), "its ELF class is 3"},
      {Head({{0, {0xCE, 0xFA, 0xED, 0xFE}}}, 28), "32-bit Mach-O is not written"},
      {{'B', 'C', 0xC0, 0xDE, 0x35, 0x14}, "it is LLVM bitcode (link-time optimisation); compile it with -fno-lto"},
      {{0x4C, 0x01}, "it begins as no ELF, COFF or 64-bit Mach-O object"},
      {Head({{0, {0x64, 0x86}}, {16, {0xF0}}}, 64), "it begins as no ELF, COFF or 64-bit Mach-O object"},
      {{0x7F, 'E', 'L', 'F', 3, 1}, "its ELF class is 3"},
      {{0x7F, 'E', 'L', 'F', 1, 1}, "its ELF header is cut short"},
  };
  for (const auto& [head, why] : cases) {
    try {
      ObjectTargetLike(head, "cc.o");
      ADD_FAILURE() << why << ": taken";
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.Message(), "cc.o is no object file to take the target from: " + why);
    }
  }
}

// x86-64's ABI aligns an array of 16 bytes or more to 16, whatever -align:
// asks below it; other machines take what is asked.
TEST(ObjectFile, AnArrayTakesTheAbisAlignmentOnX8664) {
  for (const ObjectTarget& target : ObjectTargets()) {
    SCOPED_TRACE(target.name);
    const bool x8664 = target.name.find("x86-64") != std::string::npos;
    // A result of 1 means the ABI asks for nothing; 15 bytes on the next line is the last size
    // below the x86-64 rule.
    EXPECT_EQ(AbiArrayAlignment(target, 16), x8664 ? 16u : 1u);
    EXPECT_EQ(AbiArrayAlignment(target, 15), 1u);
    ObjectContents contents = Array(16);
    contents.constants.clear();
    contents.align = 2;
    // The larger of the two demands wins: 2 is raised to 16 on x86-64 and stands elsewhere, where
    // the ABI's share is 1.
    EXPECT_EQ(PlanConstants(target, contents, "").arrayAlign, x8664 ? 16u : 2u);
  }
}

// Alignment past what a format says is refused, naming the target.
TEST(ObjectFile, AnAlignmentPastTheFormatsIsRefused) {
  // Each limit is tried from both sides: the largest alignment is taken and its double, the next
  // power of two, is refused. The names must be in the target table, as the result of
  // FindObjectTarget is dereferenced unchecked.
  for (const auto& [name, most] : std::vector<std::pair<std::string, std::uint32_t>>{{"pe-x86-64", 8192},
                                                                                   {"mach-o-arm64", 32768}}) {
    ObjectContents contents = Array(4);
    contents.align = most;
    EXPECT_NO_THROW(ObjectFile(*FindObjectTarget(name), contents));
    contents.align = most * 2;
    try {
      // Construction alone has to throw; nothing is written. For pe-x86-64 the message names 8192
      // and 16384.
      ObjectFile(*FindObjectTarget(name), contents);
      ADD_FAILURE() << name;
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.Message(), name + " aligns to " + std::to_string(most) + " bytes at most, not " + std::to_string(most * 2));
    }
  }
}

}  // namespace

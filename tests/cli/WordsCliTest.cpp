/*
 * Runs the command-line program on a nine-byte file and checks how words wider than a byte are
 * written: as C, Pascal and assembler arrays, as memory files, and around values put into the
 * image. Nine bytes divide by none of the word widths used, so each written form has to fill its
 * last word and say so on the error stream. The table-driven tests put shared switches before a
 * row's own and compare status, output and notices in full. Refused runs must also leave no output
 * file behind.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"

namespace {

// Nine bytes 01..09: two whole 32-bit words and one byte over.
struct WordsCli : testing::Test {
  // None of the nine bytes is 0, so the literal keeps its full length even if it is read as a C
  // string.
  WordsCli() { WriteFile(dir.Path("nine.bin"), "\x01\x02\x03\x04\x05\x06\x07\x08\x09"); }
  // The switches name files without a directory, while the tests read them back through dir.Path,
  // so a run has to resolve its names inside dir.
  CliRun Run(std::vector<std::string> args) { return RunCli(dir, args); }
  TempDir dir;
};

// The arrays' words: C's stdint types and Pascal's own, values of the
// width, -values: counting words, the length counting elements, the last
// word filled and said.
TEST_F(WordsCli, WordArrays) {
  struct Case {
    std::vector<std::string> args;
    std::string out, err;
  };
  // In the first row 9 bytes become 3 words: 01 02 03 04 reads little-endian as 0x04030201, and
  // the lone 09 takes three bytes of 0xFF above it, giving 0xFFFFFF09. With be the fill follows
  // the data instead, so the second row ends in 0x0900000000000000. The length counts elements,
  // which is 5 rather than 9 or 10 for 16-bit words, in the assembler's .4byte too.
  for (const Case& c : std::vector<Case>{
           {{"-bin2c", "-word:32", "-values:2", "-length"},
            "#include <stdint.h>\nconst uint32_t My_Array[3] =\n{\n0x04030201, 0x08070605,\n0xFFFFFF09\n};\n"
            "const unsigned long My_Array_length = 3UL;\n",
            "tabulatrix-cli: -word:32: the last word filled with 3 bytes of 0xFF\n"},
           {{"-mhx2c", "-input:bin@0x100", "-fill:0", "-word:64,be", "-type:unsigned long long", "-address"},
            "const unsigned long long My_Array[2] =\n{\n0x0102030405060708, 0x0900000000000000\n};\n"
            "const unsigned long My_Array_address = 0x00000100UL;\n",
            "tabulatrix-cli: -word:64: the last word filled with 7 bytes of 0x00\n"},
           {{"-bin2pas", "-word:16,BE", "-length"},
            "My_Array : Array[1..5] of word =\n(\n$0102, $0304, $0506, $0708, $09FF\n);\nMy_Array_length = 5;\n",
            "tabulatrix-cli: -word:16: the last word filled with 1 byte of 0xFF\n"},
           {{"-bin2c", "-word:16", "-asm:elf32", "-values:3", "-length"},
            ".section \".rodata\",\"a\",%progbits\n.globl My_Array\n.type My_Array, %object\n.balign 2\nMy_Array:\n"
            ".2byte 0x0201, 0x0403, 0x0605\n.2byte 0x0807, 0xFF09\n.size My_Array, . - My_Array\n"
            ".globl My_Array_length\n.type My_Array_length, %object\n.balign 4\nMy_Array_length:\n.4byte 5\n"
            ".size My_Array_length, . - My_Array_length\n.section .note.GNU-stack,\"\",%progbits\n",
            "tabulatrix-cli: -word:16: the last word filled with 1 byte of 0xFF\n"},
       }) {
    // -spaces:0 removes the indent, so the expected texts start at the line's first column. A
    // row's own switches come after these, with the command first, which is why c.args[0] can
    // label a failure.
    std::vector<std::string> args{"-file:nine.bin", "-spaces:0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliRun run = Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, ConsoleText(c.out)) << c.args[0];
    // The notice about filling belongs to the error stream and the status stays 0, so the array
    // text on standard output can be used as it is.
    EXPECT_EQ(run.err, ConsoleText(c.err));
  }
}

// The three memory files, as stored.
TEST_F(WordsCli, MemoryFiles) {
  struct Case {
    std::vector<std::string> args;
    std::string file, err;
  };
  // Addresses in a vmem file count words, not bytes. In the first row the runs are 0x10 to 0x18
  // and 0x21 to 0x29; widened to 16-bit words they start at 0x10 / 2 = 8 and 0x20 / 2 = 0x10, at
  // the cost of one fill byte each. In the -range: row the 14 bytes 0x10 to 0x1D need 16 to make
  // whole 32-bit words, so two bytes are filled, and the start becomes 0x10 / 4 = 4.
  for (const Case& c : std::vector<Case>{
           // Two runs, the first off a word: padded down and up, the gap
           // not written.
           {{"-write:vmem", "-word:16,be", "-merge:bin@0x21,nine.bin", "-values:4"},
            "@00000008\r\n0102 0304 0506 0708\r\n09FF\r\n@00000010\r\nFF01 0203 0405 0607\r\n0809\r\n",
            "tabulatrix-cli: -write:vmem: runs widened to whole 16-bit words with 2 bytes of 0xFF\n"},
           {{"-write:vmem", "-values:0"}, "@00000010\r\n01 02 03 04 05 06 07 08 09\r\n", ""},
           // A window is one run: its last word filled, its gap written.
           {{"-write:vmem", "-word:32", "-range:0x10,0x1D", "-fill:0"},
            "@00000004\r\n04030201 08070605 00000009 00000000\r\n",
            "tabulatrix-cli: -word:32: the last word filled with 2 bytes of 0x00\n"},
           {{"-write:coe", "-word:32", "-values:2"},
            "memory_initialization_radix=16;\r\nmemory_initialization_vector=\r\n04030201, 08070605,\r\nFFFFFF09;\r\n",
            "tabulatrix-cli: -word:32: the last word filled with 3 bytes of 0xFF\n"},
           {{"-write:mif", "-word:32,be", "-fill:0"},
            "-- From 0x00000010, the image's first address, in 32-bit words\r\nWIDTH=32;\r\nDEPTH=3;\r\n\r\n"
            "ADDRESS_RADIX=HEX;\r\nDATA_RADIX=HEX;\r\n\r\nCONTENT BEGIN\r\n0 : 01020304;\r\n1 : 05060708;\r\n"
            "2 : 09000000;\r\nEND;\r\n",
            "tabulatrix-cli: -word:32: the last word filled with 3 bytes of 0x00\n"},
       }) {
    // The image is placed at 0x10 so that a wrong division of the address shows. The rows share
    // m.txt, and -overwrite keeps the text of an earlier row out of the comparison.
    std::vector<std::string> args{"-mhx2bin", "-file:nine.bin", "-input:bin@0x10", "-out:m.txt", "-overwrite"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliRun run = Run(args);
    EXPECT_EQ(run.status, 0) << run.err;
    // The stored file is compared without ConsoleText: its line ends are CR LF as written in the
    // table, whatever the console uses.
    EXPECT_EQ(ReadFile(dir.Path("m.txt")), c.file) << c.args[0];
    EXPECT_EQ(run.err, ConsoleText(c.err));
  }
}

// A bootloader's header: the length and a version written in before the
// checksum, which covers them; the memory map lists each step.
TEST_F(WordsCli, ValuesWrittenIn) {
  // The image's nine bytes sit at 0x10, and the puts go in front of them. -pad:16 widens the data
  // to 0x10 to 0x1F, so the length put at 0x0 is 0x10; the header itself is not counted. The same
  // switches serve the binary and the memory map, so both describe one image.
  const std::vector<std::string> header{"-file:nine.bin", "-input:bin@0x10", "-put:length@0x0",
                                        "-put:u16-be=0x0102@4", "-put:text=v1@0x6", "-crc:sum8@0x0C,0", "-pad:16"};
  std::vector<std::string> bin{"-mhx2bin", "-out:h.bin"};
  bin.insert(bin.end(), header.begin(), header.end());
  CliRun run = Run(bin);
  EXPECT_EQ(run.status, 0) << run.err;
  // The length of the image as padded (0x10 to 0x1F), then each put.
  const std::string image = std::string("\x10\0\0\0\x01\x02v1\0\xFF\xFF\xFF", 12);
  // The bytes at 0x00 to 0x0B add up to 0x3B7, the fill at 0x09 to 0x0B included, so the checksum
  // byte is 0xB7.
  unsigned sum = 0;
  for (unsigned char b : image) sum += b;
  // Laid out by address: 12 header bytes, the checksum at 0x0C, fill to 0x0F, the nine data bytes
  // from 0x10 and seven bytes of padding to 0x1F, 32 bytes in all.
  const std::string want = image + std::string(1, static_cast<char>(sum & 0xFF)) + std::string(3, '\xFF') +
                           "\x01\x02\x03\x04\x05\x06\x07\x08\x09" + std::string(7, '\xFF');
  EXPECT_EQ(ReadFile(dir.Path("h.bin")), want);
  std::vector<std::string> info{"-info"};
  info.insert(info.end(), header.begin(), header.end());
  CliRun map = Run(info);
  EXPECT_EQ(map.status, 0) << map.err;
  // The three puts touch one another and so form one data run: 4 bytes of length, 2 of version,
  // and 3 of text because v1 is stored with a closing zero byte. The checksum at 0x0C is a run of
  // its own between two gaps of 3 bytes.
  EXPECT_NE(map.out.find(ConsoleText("data\t0x00000000\t0x00000008\t9\ngap\t0x00000009\t0x0000000B\t3\t0xFF\n"
                                     "data\t0x0000000C\t0x0000000C\t1\ngap\t0x0000000D\t0x0000000F\t3\t0xFF\n"
                                     "data\t0x00000010\t0x0000001F\t16\nimage\t0x00000000\t0x0000001F\t32\npad\t16\n"
                                     "put\tlength\t0x00000000\t4\t0x00000010\nput\tu16-be\t0x00000004\t2\t0x0102\n"
                                     "put\ttext\t0x00000006\t3\tv1\n")),
            std::string::npos)
      << map.out;
  // Swapped after the checksum, as written: a run off the groups refused.
  CliRun swapped = Run({"-mhx2bin", "-file:nine.bin", "-input:bin@0x10", "-pad:4", "-swap:4", "-write:ihex", "-out:s.hex"});
  EXPECT_EQ(swapped.status, 0) << swapped.err;
  // Padding comes before swapping: 9 bytes become 12, and then each group of four is reversed, so
  // 09 FF FF FF turns into FF FF FF 09. The record's bytes add up to 0x346, hence its checksum
  // 0x100 - 0x46 = 0xBA.
  EXPECT_EQ(ReadFile(dir.Path("s.hex")), ":0C0010000403020108070605FFFFFF09BA\r\n:00000001FF\r\n");
  CliRun swapMap = Run({"-info", "-file:nine.bin", "-input:bin@0x10", "-pad:4", "-swap:4"});
  EXPECT_NE(swapMap.out.find(ConsoleText("pad\t4\nswap\t4\n")), std::string::npos) << swapMap.out;
  // Without -pad: the run has 9 bytes, and its last one has no partner to swap with.
  CliRun off = Run({"-mhx2bin", "-file:nine.bin", "-input:bin@0x10", "-swap:2", "-write:ihex", "-out:t.hex"});
  EXPECT_EQ(off.status, 1);
  EXPECT_EQ(off.err, ConsoleText("tabulatrix-cli: -swap:2: the run 0x00000010 to 0x00000018 does not start and end on "
                                 "2-byte groups; -pad:2 widens it.\n"));
  // The refusal has to come before the output file is created.
  EXPECT_FALSE(std::filesystem::exists(dir.Path("t.hex")));
}

// Where the new switches do not apply: one line, nothing stored.
TEST_F(WordsCli, WhereTheyDoNotApply) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  // The second row gives no -write:, and its message names -write:bin, the form used by default.
  // The messages are kept here without the program's name and the closing full stop, which the
  // comparison below adds.
  for (const Case& c : std::vector<Case>{
           {{"-mhx2bin", "-input:bin", "-word:32", "-write:ihex"},
            "-word: applies to the arrays and to -write:vmem, coe and mif, not to -write:ihex"},
           {{"-mhx2bin", "-input:bin", "-word:16"}, "-word: applies to the arrays and to -write:vmem, coe and mif, not to -write:bin"},
           {{"-bin2c", "-word:32", "-literal"}, "-literal and -word: do not go together: a string holds bytes"},
           {{"-bin2c", "-word:32", "-obj:elf32-i386"},
            "-word: does not apply to the -obj: form, which holds the image's bytes; -asm: writes words"},
           {{"-bin2c", "-put:u8=1@0"}, "-put: does not apply to -bin2c: it is for the Mhx commands"},
           {{"-bin2pas", "-pad:4", "-swap:2"}, "-pad: and -swap: do not apply to -bin2pas: they are for the Mhx commands"},
       }) {
    // An output file is named in every row, so that its absence afterwards shows the refusal came
    // before anything was stored.
    std::vector<std::string> args{"-file:nine.bin", "-out:d.out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliRun run = Run(args);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, ConsoleText("tabulatrix-cli: " + c.err + ".\n"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("d.out")));
  }
}

}  // namespace

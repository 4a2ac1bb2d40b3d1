#include <gtest/gtest.h>

#include <filesystem>

#include "TestSupport.h"

namespace {

// A bootloader in Intel HEX (two bytes at 0x08000000, starting at
// 0x08000131) and an application as raw bytes.
struct ImageCli : testing::Test {
  ImageCli() {
    WriteFile(dir.Path("boot.hex"), ":020000040800F2\n:02000000AABB99\n:0400000508000131BD\n:00000001FF\n");
    WriteFile(dir.Path("app.bin"), "12345678");
  }
  TempDir dir;
};

// The memory map: tab-separated lines on standard output, nothing stored.
TEST_F(ImageCli, InfoIsTheMemoryMap) {
  CliRun run = RunCli(dir, {"-info", "-file:boot.hex", "-input:ihex", "-merge:bin@0x08000004,app.bin"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, ConsoleText("input\tboot.hex\tihex\t1 record\t2 bytes\t0x08000000\t0x08000001\n"
                             "input\tapp.bin\tbin\t-\t8 bytes\t0x08000004\t0x0800000B\n"
                             "data\t0x08000000\t0x08000001\t2\n"
                             "gap\t0x08000002\t0x08000003\t2\t0xFF\n"
                             "data\t0x08000004\t0x0800000B\t8\n"
                             "image\t0x08000000\t0x0800000B\t12\n"
                             "start\t0x08000131\n"
                             "crc32\t0xC274BD48\n"));
  // The checksum -crc: names, where it was written.
  CliRun crc = RunCli(dir, {"-info", "-file:app.bin", "-input:bin", "-crc:stm32@8"});
  EXPECT_EQ(crc.status, 0) << crc.err;
  EXPECT_EQ(crc.out, ConsoleText("input\tapp.bin\tbin\t-\t8 bytes\t0x00000000\t0x00000007\n"
                             "data\t0x00000000\t0x0000000B\t12\n"
                             "image\t0x00000000\t0x0000000B\t12\n"
                             "stm32\t0xFEFC54F9\n"));
  CliRun missing = RunCli(dir, {"-info", "-file:none.hex", "-input:ihex"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
}

// A checksum not written into the image is reported on standard error; the
// array commands declare it beside the other constants.
TEST_F(ImageCli, ChecksumReportedAndDeclared) {
  CliRun c = RunCli(dir, {"-mhx2c", "-file:app.bin", "-input:bin", "-crc:crc32", "-spaces:0"});
  EXPECT_EQ(c.status, 0) << c.err;
  EXPECT_EQ(c.err, ConsoleText("tabulatrix-cli: crc32 0x9AE0DAAF\n"));
  EXPECT_NE(c.out.find(ConsoleText("};\nconst unsigned long My_Array_crc = 0x9AE0DAAFUL;\n")), std::string::npos) << c.out;
  CliRun pas = RunCli(dir, {"-mhx2pas", "-file:app.bin", "-input:bin", "-crc:sum16@8", "-spaces:0", "-array:T"});
  EXPECT_EQ(pas.status, 0) << pas.err;
  EXPECT_EQ(pas.err, "");
  EXPECT_NE(pas.out.find(ConsoleText(");\nT_crc = $01A4;\n")), std::string::npos) << pas.out;
  EXPECT_NE(pas.out.find("T : Array[1..10] of byte ="), std::string::npos);
}

// A record file is never appended to another: an existing file is refused
// without -overwrite and keeps its bytes; with it, replaced.
TEST_F(ImageCli, RecordFilesAreNotAppended) {
  WriteFile(dir.Path("img.hex"), "old\n");
  for (const char* format : {"-write:ihex", "-write:SREC"}) {
    CliRun refused = RunCli(dir, {"-mhx2bin", "-file:boot.hex", "-input:ihex", format, "-out:img.hex"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, ConsoleText("tabulatrix-cli: img.hex: The file exists, and this output cannot be appended to it; "
                                   "-overwrite replaces it.\n"));
    EXPECT_EQ(ReadFile(dir.Path("img.hex")), "old\n");
  }
  CliRun replaced = RunCli(dir, {"-mhx2bin", "-file:boot.hex", "-input:ihex", "-write:ihex", "-out:img.hex", "-overwrite"});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  EXPECT_EQ(ReadFile(dir.Path("img.hex")),
            ":020000040800F2\r\n:02000000AABB99\r\n:0400000508000131BD\r\n:00000001FF\r\n");
  // The log's text is the file's: the console shows none for an image.
  EXPECT_EQ(replaced.out, "");
  CliRun fresh = RunCli(dir, {"-mhx2bin", "-file:boot.hex", "-input:ihex", "-write:srec", "-out:new.s37"});
  EXPECT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_TRUE(ReadFile(dir.Path("new.s37")).starts_with("S00A00006E65772E733337"));
}

// Switches given with a command they do not apply to: one line, nothing
// stored.
TEST_F(ImageCli, SwitchesThatDoNotApply) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {{"-file:app.bin", "-crc:crc32", "-bin2c"}, "-crc: does not apply to -bin2c: it is for the Mhx commands"},
           {{"-file:app.bin", "-merge:bin,app.bin", "-overlap:later", "-bin2pas"},
            "-merge: and -overlap: do not apply to -bin2pas: they are for the Mhx commands"},
           {{"-file:boot.hex", "-write:ihex", "-mhx2c"}, "-write: does not apply to -mhx2c: it is for -mhx2bin"},
           {{"-file:boot.hex", "-input:ihex", "-overwrite", "-info"},
            "-out: and -overwrite do not apply to -info: they are for the commands that store a file"},
           {{"-file:boot.hex", "-input:ihex", "-length", "-info"}, "-out: and -length do not apply to -info"},
       }) {
    std::vector<std::string> args = c.args;
    args.push_back("-out:d.out");
    CliRun run = RunCli(dir, args);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, ConsoleText("tabulatrix-cli: " + c.err + ".\n"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("d.out")));
  }
}

// Values refused before any input is read, and -values:'s record limit
// after the load; no file is stored.
TEST_F(ImageCli, BadValuesStoreNothing) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  for (const Case& c : std::vector<Case>{
           {{"-write:coff"}, "'coff' is no image format; -write: takes bin, ihex, srec, vmem, coe, mif, titxt or uf2"},
           {{"-overlap:first"}, "'first' is no overlap rule; -overlap: takes later"},
           {{"-crc:sum8-be"}, "an 8-bit sum has no byte order; -crc: takes sum8, not sum8-be"},
           {{"-crc:crc64"}, "'crc64' is no checksum; -crc: takes crc32, crc32c, crc32-mpeg2, stm32, crc16-xmodem, "
                            "crc16-ccitt-false, crc16-modbus, sum8, sum16, sum32, neg8, neg16, neg32; -be after a name "
                            "makes it big-endian"},
           {{"-write:ihex", "-values:256"}, "-values: takes 1 to 255 data bytes a record of Intel HEX, not 256"},
           {{"-write:srec", "-values:251"}, "-values: takes 1 to 250 data bytes a record of S3, not 251"},
       }) {
    std::vector<std::string> args{"-mhx2bin", "-file:boot.hex", "-input:ihex", "-out:d.out"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    CliRun run = RunCli(dir, args);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, ConsoleText("tabulatrix-cli: " + c.err + ".\n"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path("d.out")));
  }
  // An input moved past the top fails as a load does.
  CliRun past = RunCli(dir, {"-mhx2bin", "-file:boot.hex", "-input:ihex", "-merge:bin@0xFFFFFFFC,app.bin", "-out:d.out"});
  EXPECT_EQ(past.status, 1);
  EXPECT_EQ(past.err, ConsoleText("Error while Load-MHX-File\n"
                              "tabulatrix-cli: app.bin moved up by 0xFFFFFFFC would reach past 0xFFFFFFFF.\n"));
  EXPECT_FALSE(std::filesystem::exists(dir.Path("d.out")));
}

// What a load read past, guessed or left out is said on standard error,
// the result and the status as they are; what cannot be read is refused.
TEST_F(ImageCli, WhatTheReadersSay) {
  WriteFile(dir.Path("cr.hex"), ":0100000001FE\r:0100010002FC\r:00000001FF\r");
  WriteFile(dir.Path("cr.s19"), "S104000001FA\rS104000102F8\r");
  WriteFile(dir.Path("blank.hex"), " :0100000001FE\n\t:0100010002FC\n:00000001FF\n");
  WriteFile(dir.Path("len.hex"), ":0100000400FB\n:0100000001FE\n:00000001FF\n");
  WriteFile(dir.Path("cut.hex"), ":10000000010203\n");
  WriteFile(dir.Path("short.hex"), ":\n");
  WriteFile(dir.Path("count.s19"), "S1000000FF\n");
  WriteFile(dir.Path("g.txt"), "garbage\n");
  WriteFile(dir.Path("empty.hex"), "");
  WriteFile(dir.Path("lower.s19"), "s104000001fa\n");
  WriteFile(dir.Path("a.hex"), ":0400000500000010E7\n:0100000001FE\n:00000001FF\n");
  WriteFile(dir.Path("b.hex"), ":0400000500000020D7\n:0100100002ED\n:00000001FF\n");
  WriteFile(dir.Path("i3.hex"), ":0400000301002345B0\n:0100000001FE\n:00000001FF\n");
  // Records as the tools write them: an S0 first; one without its checksum;
  // two records over the same bytes; an input whose span holds another's.
  WriteFile(dir.Path("s0.s19"), "S00600004844521B\nS104000001FA\nS9030000FC\n");
  WriteFile(dir.Path("nosum.hex"), ":0400000001020304\n:00000001FF\n");
  WriteFile(dir.Path("dup.s19"), "S1050000AABB94\nS1050000AABB94\nS1050010CCDD40\n");
  WriteFile(dir.Path("span.s19"), "S104000001FA\nS104002002D7\n");
  WriteFile(dir.Path("mid.s19"), "S104001003E6\n");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;
    std::string out;  // a part of what standard output holds
  };
  const std::string two = "data\t0x00000000\t0x00000001\t2\n";
  for (const Case& c : std::vector<Case>{
           // A CR alone ends a line in the added formats; the default
           // reading joins the lines and says what it passed over.
           {{"-info", "-file:cr.hex", "-input:ihex"}, 0, "", two},
           {{"-info", "-file:cr.s19", "-input:srec"}, 0, "", two},
           {{"-info", "-file:cr.s19"}, 0,
            "tabulatrix-cli: cr.s19:1: text after the record's checksum ignored on 1 line; -verify refuses it.\n",
            "data\t0x00000000\t0x00000000\t1\n"},
           {{"-info", "-file:blank.hex", "-input:ihex"}, 0,
            "tabulatrix-cli: blank.hex:1: blanks before the record ignored on 2 lines; -verify refuses them.\n", two},
           {{"-info", "-file:blank.hex", "-input:ihex", "-verify"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: blank.hex:1: the record begins after blanks.\n", ""},
           {{"-info", "-file:len.hex", "-input:ihex"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: len.hex:1: the 0x04 record's length is 1, not 2.\n", ""},
           {{"-info", "-file:cut.hex", "-input:ihex"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: cut.hex:1: the line ends inside the data field.\n", ""},
           {{"-info", "-file:short.hex", "-input:ihex"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: short.hex:1: the line ends inside the length field.\n", ""},
           {{"-info", "-file:count.s19", "-input:srec"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: count.s19:1: the count 0x00 leaves no room for an address of 2 "
            "bytes and the checksum.\n",
            ""},
           // Files without data name themselves, and the format of their records.
           {{"-mhx2c", "-file:g.txt", "-input:srec"}, 1, "Error while Load-MHX-File\ntabulatrix-cli: g.txt: no data.\n", ""},
           {{"-mhx2c", "-file:empty.hex", "-input:ihex"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: empty.hex: no data.\n", ""},
           {{"-mhx2c", "-file:lower.s19", "-input:srec"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: lower.s19: no data; its lines begin with a lower-case 's', and "
            "S-records begin with 'S'.\n",
            ""},
           {{"-mhx2c", "-file:cr.hex", "-input:srec"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: cr.hex holds Intel HEX records; -input:ihex reads them.\n", ""},
           {{"-mhx2c", "-file:cr.s19", "-input:ihex"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: cr.s19 holds S-records; -input:srec reads them.\n", ""},
           {{"-mhx2c", "-file:s0.s19", "-input:ihex"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: s0.s19 holds S-records; -input:srec reads them.\n", ""},
           {{"-info", "-file:nosum.hex", "-input:ihex"}, 0,
            "tabulatrix-cli: nosum.hex:1: no checksum after the record's bytes on 1 line; -verify refuses it.\n",
            "data\t0x00000000\t0x00000003\t4\n"},
           {{"-info", "-file:cut.hex", "-input:ihex", "-verify"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: cut.hex:1: the length 0x10 does not match the line's length of 15 "
            "characters.\n",
            ""},
           // The image's steps.
           {{"-info", "-file:a.hex", "-input:ihex", "-merge:b.hex"}, 0,
            "tabulatrix-cli: b.hex starts at 0x00000020, a.hex at 0x00000010: the image keeps a.hex's.\n",
            "start\t0x00000010\n"},
           {{"-info", "-file:a.hex", "-input:ihex", "-merge:ihex,b.hex", "-range:0,0xF"}, 0,
            "tabulatrix-cli: b.hex starts at 0x00000020, a.hex at 0x00000010: the image keeps a.hex's.\n"
            "tabulatrix-cli: b.hex: 1 byte of its data outside -range:0x00000000,0x0000000F left out.\n",
            "cropped\tb.hex\t1\n"},
           {{"-info", "-file:a.hex", "-input:ihex", "-range:1,2"}, 0,
            "tabulatrix-cli: a.hex: 1 byte of its data outside -range:0x00000001,0x00000002 left out.\n",
            "cropped\ta.hex\t1\n"},
           {{"-info", "-file:a.hex", "-input:ihex", "-crc:sum8@0"}, 1,
            "tabulatrix-cli: -crc:sum8: the checksum at 0x00000000 would replace bytes a.hex sets at 0x00000000; "
            "-overlap:later lets the checksum win.\n",
            ""},
           {{"-info", "-file:a.hex", "-input:ihex", "-crc:sum8@0", "-overlap:later"}, 0, "", "sum8\t0x00\n"},
           // The input whose byte it is, not one whose span holds it.
           {{"-info", "-file:mid.s19", "-input:srec", "-merge:span.s19", "-crc:sum8@0x10"}, 1,
            "tabulatrix-cli: -crc:sum8: the checksum at 0x00000010 would replace bytes mid.s19 sets at 0x00000010; "
            "-overlap:later lets the checksum win.\n",
            ""},
           // Bytes two records set are left out once.
           {{"-info", "-file:dup.s19", "-input:srec", "-range:0x10,0x11"}, 0,
            "tabulatrix-cli: dup.s19: 2 bytes of its data outside -range:0x00000010,0x00000011 left out.\n",
            "cropped\tdup.s19\t2\n"},
           // What the inputs before a failing one said stands.
           {{"-info", "-file:blank.hex", "-input:ihex", "-merge:ihex,none.hex"}, 1,
            "Error while Load-MHX-File\ntabulatrix-cli: blank.hex:1: blanks before the record ignored on 2 lines; -verify "
            "refuses them.\ntabulatrix-cli: none.hex: File not found.\n",
            ""},
           // A moved segment start: CS:IP within the megabyte, a linear
           // start past it.
           {{"-mhx2bin", "-file:i3.hex", "-input:ihex@0x10000", "-write:ihex", "-out:-"}, 0, "",
            ":040000031000334571\r\n"},
           {{"-mhx2bin", "-file:i3.hex", "-input:ihex@0x100000", "-write:ihex", "-out:-"}, 0,
            "tabulatrix-cli: i3.hex: its segment start address (03) moved to 0x00103345 lies past 0xFFFFF; it is a "
            "linear one (05) now.\n",
            ":04000005001033456F\r\n"},
       }) {
    std::vector<std::string> args = c.args;
    std::string out;
    if (args.back() == "-out:-") {
      args.back() = "-out:moved.hex";
      args.push_back("-overwrite");
    }
    CliRun run = RunCli(dir, args);
    EXPECT_EQ(run.status, c.status) << args[1] << " " << run.err;
    EXPECT_EQ(run.err, ConsoleText(c.err)) << args[1];
    out = c.args.back() == "-out:-" ? ReadFile(dir.Path("moved.hex")) : run.out;
    EXPECT_NE(out.find(c.out.find("\r\n") == std::string::npos ? ConsoleText(c.out) : c.out), std::string::npos)
        << args[1] << ": " << out;
  }
}

}  // namespace

#!/usr/bin/env bash
# ELF, UF2 and TI-TXT against real tools. ELF files made by the cross
# assemblers and linkers (little- and big-endian ARM, AArch64, RISC-V,
# x86-64 with its headers in the first segment, AVR) read to a binary and to
# Intel HEX as the binutils' objcopy reads them; UF2 checked by a reader
# written from the UF2 format's published layout and read back; TI-TXT written as
# srec_cat writes it and read both ways.
set -euo pipefail
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
uf2() { python3 "$here/support/uf2_blocks.py" "$@"; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*" >&2; exit 1; }
same() {  # same <what> <file> <file>
  cmp -s "$2" "$3" || fail "$1: $(cmp "$2" "$3" 2>&1 | head -2)"
}
refused() {  # refused <what> <text on stderr> <command...>
  local what=$1 text=$2
  shift 2
  if "$@" 2> err.txt; then fail "$what: not refused"; fi
  grep -qF -- "$text" err.txt || fail "$what: $(cat err.txt)"
}

# --- ELF ---------------------------------------------------------------
cat > prog.s <<'EOF'
  .section .text,"ax"
  .global _start
_start:
  .long 0x11223344, 0x55667788, 0x99AABBCC
  .section .rodata,"a"
  .ascii "read-only"
  .section .empty,"a"
  .section .data,"aw"
  .long 0xAABBCCDD, 0x01020304
  .section .bss,"aw",%nobits
  .space 1024
EOF
cat > flash.ld <<'EOF'
MEMORY { FLASH (rx) : ORIGIN = 0x08000000, LENGTH = 64K
         RAM (rwx) : ORIGIN = 0x20000000, LENGTH = 8K }
ENTRY(_start)
SECTIONS {
  .text : { *(.text*) } > FLASH
  .rodata : { *(.rodata*) } > FLASH
  .empty : { *(.empty) } > FLASH
  .data : { *(.data*) } > RAM AT> FLASH
  .bss : { *(.bss*) } > RAM
}
EOF
# What objcopy makes of an ELF file against what the program makes.
against_objcopy() {  # against_objcopy <objcopy> <elf> [switches -- objcopy switches]
  local objcopy=$1 elf=$2
  shift 2
  local ours=() theirs=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do ours+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  theirs=("$@")
  "$objcopy" "${theirs[@]}" -O binary --gap-fill 0xFF "$elf" want.bin
  "$cli" -mhx2bin -file:"$elf" -input:elf "${ours[@]}" -out:got.bin -overwrite || fail "$elf to binary"
  same "$elf as a binary" want.bin got.bin
  "$objcopy" "${theirs[@]}" -O ihex "$elf" want.hex
  "$cli" -mhx2bin -file:"$elf" -input:elf "${ours[@]}" -write:ihex -out:got.hex -overwrite || fail "$elf to ihex"
  objcopy -I ihex -O binary --gap-fill 0xFF want.hex want2.bin
  objcopy -I ihex -O binary --gap-fill 0xFF got.hex got2.bin
  same "$elf as Intel HEX" want2.bin got2.bin
  [ "$(grep -E '^:040000(03|05)' want.hex || true)" = "$(grep -E '^:040000(03|05)' got.hex || true)" ] ||
    fail "$elf: start records $(grep -E '^:040000' want.hex got.hex)"
}
arm-none-eabi-as prog.s -o arm.o
arm-none-eabi-ld -T flash.ld arm.o -o arm.elf
against_objcopy arm-none-eabi-objcopy arm.elf
# .data's bytes lie in flash right after .rodata, where the startup code
# copies them from.
"$cli" -info -file:arm.elf -input:elf > info.txt
grep -qP '^section\t\.data\t0x08000015\t0x0800001C\t8$' info.txt || fail ".data's load address: $(cat info.txt)"
grep -qP '^bss\t\.bss\t0x20000008\t1024$' info.txt || fail ".bss left out: $(cat info.txt)"
grep -q '\.empty' info.txt && fail "a section of no bytes listed"
grep -qP '^start\t0x08000000$' info.txt || fail "the entry as the start: $(cat info.txt)"
# The sections picked and left out by name, as objcopy's -j and -R do.
against_objcopy arm-none-eabi-objcopy arm.elf -keep:.text,.rod* -- -j .text -j .rodata
against_objcopy arm-none-eabi-objcopy arm.elf -drop:.data -- -R .data

arm-none-eabi-as -EB prog.s -o armeb.o
arm-none-eabi-ld -EB -T flash.ld armeb.o -o armeb.elf
file armeb.elf | grep -q MSB || fail "armeb.elf is not big-endian"
against_objcopy arm-none-eabi-objcopy armeb.elf

for cross in aarch64-linux-gnu riscv64-linux-gnu; do
  $cross-as prog.s -o $cross.o 2>/dev/null || sed 's/%nobits/@nobits/' prog.s | $cross-as -o $cross.o
  $cross-ld -T flash.ld $cross.o -o $cross.elf
  against_objcopy $cross-objcopy $cross.elf
done

# x86-64 with the ELF and program headers in the first loadable segment:
# they are no data.
sed 's/%nobits/@nobits/' prog.s | as -o x86.o
ld -z noseparate-code -e _start x86.o -o x86.elf
readelf -lW x86.elf | grep -m1 LOAD | grep -q '0x000000 ' || fail "x86.elf's first segment does not hold the headers"
against_objcopy objcopy x86.elf

# A section at the top of the addresses; a physical address of 0 in every
# segment, which moves nothing.
cat > top.ld <<'EOF'
SECTIONS { .text 0xFFFFFF00 : { *(.text*) . = 0x100; } }
EOF
printf '  .text\n  .ascii "top"\n' | arm-none-eabi-as -o top.o
arm-none-eabi-ld -T top.ld -e 0 top.o -o top.elf || fail "linking top.elf"
against_objcopy arm-none-eabi-objcopy top.elf
# (RAM near flash, so that the image of RAM's and flash's addresses is small.)
sed 's/ORIGIN = 0x20000000/ORIGIN = 0x08010000/' flash.ld > near.ld
arm-none-eabi-ld -T near.ld arm.o -o nopaddr.elf
python3 - nopaddr.elf <<'EOF'
import struct, sys
f = bytearray(open(sys.argv[1], "rb").read())
phoff, = struct.unpack_from("<I", f, 28)
phentsize, phnum = struct.unpack_from("<HH", f, 42)
for i in range(phnum):
    struct.pack_into("<I", f, phoff + i * phentsize + 12, 0)
open(sys.argv[1], "wb").write(f)
EOF
against_objcopy arm-none-eabi-objcopy nopaddr.elf

# AVR: flash only; RAM's initial values come from .data's load address.
cat > avr.s <<'EOF'
  .section .text,"ax"
  .word 0x1234, 0x5678
  .section .data,"aw"
  .byte 1, 2, 3, 4
  .section .eeprom,"aw"
  .byte 0xEE, 0xEE
EOF
avr-as -mmcu=atmega328p avr.s -o avr.o
avr-ld -m avr5 avr.o -o avr.elf
avr-objcopy -O binary --gap-fill 0xFF -R .eeprom avr.elf want.bin
"$cli" -mhx2bin -file:avr.elf -input:elf -out:got.bin -overwrite 2> err.txt || fail "avr.elf"
same "avr.elf's flash" want.bin got.bin
grep -q "at 0x800000 and above" err.txt || fail "AVR's RAM sections not said: $(cat err.txt)"

# Files that are no ELF file, or not whole.
printf 'not an ELF file' > text.elf
refused "no ELF" "text.elf: not an ELF file" "$cli" -info -file:text.elf -input:elf
head -c 40 arm.elf > short.elf
refused "cut header" "short.elf: the file ends inside the ELF header" "$cli" -info -file:short.elf -input:elf
head -c $(( $(stat -c %s arm.elf) - 100 )) arm.elf > cut.elf
refused "section headers cut" "lie past the end of the file" "$cli" -info -file:cut.elf -input:elf
python3 - arm.elf far.elf <<'EOF'
import struct, sys
f = bytearray(open(sys.argv[1], "rb").read())
shoff, = struct.unpack_from("<I", f, 32)
shentsize, shnum = struct.unpack_from("<HH", f, 46)
struct.pack_into("<I", f, shoff + 1 * shentsize + 16, 0x7FFFFF00)  # .text's offset
open(sys.argv[2], "wb").write(f)
EOF
refused "contents past the end" "its section .text (12 bytes at offset 2147483392) lies past the end" \
  "$cli" -info -file:far.elf -input:elf
printf '  .section .bss,"aw",%%nobits\n  .space 16\n' | arm-none-eabi-as -o bss.o
arm-none-eabi-ld -T flash.ld -e 0 bss.o -o bss.elf
refused "no loadable section" "bss.elf: no data." "$cli" -mhx2bin -file:bss.elf -input:elf -out:x.bin -overwrite
# A section's name in -info cannot make a line of its own.
python3 -c "import sys; f = open('arm.elf', 'rb').read(); open('tab.elf', 'wb').write(f.replace(b'.rodata\\0', b'.ro\\tdat\\0', 1))"
"$cli" -info -file:tab.elf -input:elf > info.txt
grep -qP '^section\t\.ro\\x09dat\t' info.txt || fail "a name's tab: $(cat info.txt)"
refused "-keep: leaving nothing" "-keep: and -drop: left out every section it holds: .text" \
  "$cli" -info -file:arm.elf -input:elf -keep:.nothing
refused "-keep: without an ELF input" "-keep: applies to ELF inputs only" \
  "$cli" -mhx2bin -file:want.hex -input:ihex -keep:.text -out:x.bin -overwrite

# --- UF2 ---------------------------------------------------------------
python3 -c "import sys; sys.stdout.buffer.write(bytes((i * 7 + 3) & 255 for i in range(600)))" > data.bin
# Two runs that share a page, the second ending inside a page.
"$cli" -mhx2bin -file:data.bin -input:bin@0x10000 -merge:bin@0x102A0,data.bin -family:samd51 -write:uf2 \
  -out:a.uf2 -overwrite || fail "-write:uf2"
uf2 image a.uf2 0x55114460 0xFF got.bin > runs.txt
[ "$(cat runs.txt)" = "0x00010000 5" ] || fail "pages of two runs: $(cat runs.txt)"
"$cli" -mhx2bin -file:data.bin -input:bin@0x10000 -merge:bin@0x102A0,data.bin -range:0x10000,0x104FF \
  -out:want.bin -overwrite
same "UF2 payloads" want.bin got.bin
# Read back: the image it was written from, its pages whole.
"$cli" -mhx2bin -file:a.uf2 -input:uf2 -out:back.bin -overwrite
same "UF2 read back" want.bin back.bin
# The RP2040's sectors written whole with the fill byte; a family as a number.
"$cli" -mhx2bin -file:data.bin -input:bin@0x10000000 -family:0xE48BFF56 -fill:0xAA -write:uf2 -out:rp.uf2 -overwrite \
  2> err.txt || fail "rp2040"
grep -q "runs widened to whole 4096-byte sectors with 3496 bytes of 0xAA" err.txt || fail "sectors: $(cat err.txt)"
uf2 image rp.uf2 0xE48BFF56 0 got.bin > runs.txt
[ "$(cat runs.txt)" = "0x10000000 16" ] || fail "rp2040 sector: $(cat runs.txt)"
{ cat data.bin; head -c 3496 /dev/zero | tr '\0' '\252'; } > want.bin
same "rp2040's sector" want.bin got.bin
"$cli" -info -file:data.bin -input:bin@0x10000000 -family:rp2040 > info.txt 2> /dev/null
grep -qP '^data\t0x10000000\t0x10000FFF\t4096$' info.txt || fail "-info's widened run: $(cat info.txt)"
# RP2350: the absolute family's block first.
"$cli" -mhx2bin -file:data.bin -input:bin@0x10000000 -family:RP2350-ARM-S -write:uf2 -out:rp2350.uf2 -overwrite 2>/dev/null
uf2 image rp2350.uf2 0xE48BFF59 0xFF got.bin > /dev/null
python3 -c "import struct; print('%x %x %x %x %x' % struct.unpack_from('<5I', open('rp2350.uf2', 'rb').read(), 12))" > first.txt
[ "$(cat first.txt)" = "10ffff00 100 0 1 e48bff57" ] || fail "the RP2350's first block: $(cat first.txt)"
"$cli" -info -file:rp2350.uf2 -input:uf2 -family:rp2350-arm-s > info.txt 2> err.txt
grep -q "absolute family at 0x10FFFF00" err.txt || fail "the RP2350's absolute block not said: $(cat err.txt)"
# Below the bootloader: refused, unless meant; -info writes nothing there.
"$cli" -info -file:data.bin -input:bin -family:samd21 > /dev/null || fail "-info below samd21's bootloader"
refused "samd21 at 0" "below 0x00002000" "$cli" -mhx2bin -file:data.bin -input:bin -family:samd21 -write:uf2 -out:x.uf2 -overwrite
"$cli" -mhx2bin -file:data.bin -input:bin -family:samd21,anywhere -write:uf2 -out:x.uf2 -overwrite || fail ",anywhere"
refused "-write:uf2 without a family" "-write:uf2 needs -family:" \
  "$cli" -mhx2bin -file:data.bin -input:bin -write:uf2 -out:x.uf2 -overwrite
# Files of several families; the faults a reader meets.
uf2 make fam2.uf2 0x1000:0:2:0xADA52840 0x1100:1:2:0xADA52840 0x1000:0:1:0x1B57745F
refused "two families" "several families" "$cli" -info -file:fam2.uf2 -input:uf2
"$cli" -mhx2bin -file:fam2.uf2 -input:uf2 -family:nrf52 -out:one.bin -overwrite
[ "$(od -An -tx1 -N2 one.bin)" = " 00 00" ] || fail "the nrf52 family's block"
uf2 make cut.uf2 0x1000:0:3:0x1B57745F 0x1200:2:3:0x1B57745F 0x1000:0:1:0xADA52840
refused "a block missing" "block 1 of the 3 of nrf52 (0x1B57745F) is missing" \
  "$cli" -info -file:cut.uf2 -input:uf2 -family:nrf52
uf2 make short.uf2 0x1000:0:3:0x1B57745F 0x1200:2:3:0x1B57745F
refused "a count past the file" "counts 3 blocks, more than the file's 2" "$cli" -info -file:short.uf2 -input:uf2
uf2 make again.uf2 0x1000:0:2:0x1B57745F 0x1200:0:2:0x1B57745F
refused "a block repeated" "block 1 (offset 512) is numbered 0 of nrf52 (0x1B57745F) again" \
  "$cli" -info -file:again.uf2 -input:uf2
uf2 make big.uf2 0x1000:0:1:0x1B57745F:0x2000:477
refused "payload too large" "block 0 (offset 0) carries 477 bytes" "$cli" -info -file:big.uf2 -input:uf2
uf2 make magic.uf2 0x1000:0:2:0x1B57745F 0x1100:1:2:0x1B57745F:0x2000:256:0x12345678
refused "bad magic" "block 1 (offset 512) has a bad magic number" "$cli" -info -file:magic.uf2 -input:uf2
uf2 make number.uf2 0x1000:2:2:0x1B57745F
refused "number past the count" "is numbered 2 of 2" "$cli" -info -file:number.uf2 -input:uf2
uf2 make top.uf2 0xFFFFFF80:0:1:0x1B57745F
refused "past 2^32" "reach past 0xFFFFFFFF" "$cli" -info -file:top.uf2 -input:uf2
uf2 make counts.uf2 0x1000:0:2:0x1B57745F 0x1100:1:3:0x1B57745F
refused "counts differ" "counts 3 blocks" "$cli" -info -file:counts.uf2 -input:uf2
uf2 make side.uf2 0x1000:0:2:0x1B57745F 0x9000:1:2:0x1B57745F:0x2001
"$cli" -info -file:side.uf2 -input:uf2 > info.txt 2> err.txt
grep -q 'marked "not main flash" left out' err.txt || fail "not main flash: $(cat err.txt)"
grep -qP '^image\t0x00001000\t0x000010FF\t256$' info.txt || fail "not main flash kept: $(cat info.txt)"
# The npm registry's decoder as a second opinion, where node has it.
if command -v node > /dev/null && node -e "require('uf2')" 2> /dev/null; then
  node -e "
    const uf2 = require('uf2'), fs = require('fs');
    const f = fs.readFileSync('a.uf2');
    for (let i = 0; i < f.length; i += 512) {
      const b = uf2.decodeBlock(f.subarray(i, i + 512));
      if (!b || b.payloadSize !== 256 || b.blockNumber !== i / 512) process.exit(1);
    }" || fail "the uf2 package's decoder"
fi

# --- TI-TXT ------------------------------------------------------------
python3 -c "import sys; sys.stdout.buffer.write(bytes(range(40)))" > forty.bin
srec_cat forty.bin -binary -offset 0xFFF8 data.bin -binary -offset 0x20000 -o want.txt -Texas_Instruments_TeXT
"$cli" -mhx2bin -file:forty.bin -input:bin@0xFFF8 -merge:bin@0x20000,data.bin -write:titxt -out:got.txt -overwrite
tr -d '\r' < got.txt > got-lf.txt
same "TI-TXT as srec_cat writes it" want.txt got-lf.txt
srec_cat got.txt -Texas_Instruments_TeXT -o srec-read.hex -intel
"$cli" -mhx2bin -file:srec-read.hex -input:ihex -out:a.bin -overwrite
"$cli" -mhx2bin -file:got.txt -input:titxt -out:b.bin -overwrite
same "TI-TXT read by srec_cat and by the program" a.bin b.bin
# Any count a line, lower case, CR line ends.
printf '@fff8\r00 01 02\r03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 16 17\r18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27\r@20000\r' > odd.txt
python3 -c "import sys; d=open('data.bin','rb').read(); sys.stdout.write(' '.join('%02x' % b for b in d) + '\rq\r')" >> odd.txt
"$cli" -mhx2bin -file:odd.txt -input:titxt -out:c.bin -overwrite
same "TI-TXT of any line length" a.bin c.bin
printf '@1000\n00 1G\nq\n' > badbyte.txt
refused "a bad byte" "badbyte.txt:2: '1G' is no byte" "$cli" -info -file:badbyte.txt -input:titxt
printf '00 01\nq\n' > noaddress.txt
refused "data before an address" "noaddress.txt:1: data before the first @ADDRESS line" \
  "$cli" -info -file:noaddress.txt -input:titxt
printf '@1000\n01 02\nq\n@2000\n03\n' > afterq.txt
"$cli" -info -file:afterq.txt -input:titxt > /dev/null 2> err.txt
grep -q "afterq.txt:3: 2 lines after the end mark q ignored." err.txt || fail "after q: $(cat err.txt)"
printf '@FFFFFFFF\n01\n02\nq\n' > top.txt
refused "past the top" "top.txt:3: the data from @FFFFFFFF on reaches past 0xFFFFFFFF." \
  "$cli" -info -file:top.txt -input:titxt
echo "formats_vs_tools: all passed"

#!/usr/bin/env bash
# The images of several inputs, the checksums written into them and the
# record files written of them, against what srec_cat and objcopy make and
# read: a bootloader and an application merged, each checksum srec_cat
# also writes, Intel HEX and S-records read back by both tools, records at
# their format's limit and across 64 KiB blocks.
set -euo pipefail
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*" >&2; exit 1; }
random() { python3 -c "import random,sys; sys.stdout.buffer.write(random.Random($2).randbytes($1))"; }

random 8192 1 > boot.raw
random 20000 2 > app.bin
srec_cat boot.raw -binary -offset 0x08000000 -o boot.hex -intel -obs=32
# The bootloader's start address, which the merged image keeps.
sed -i '/^:00000001FF/i :0400000508000131BD' boot.hex

# Merged, filled, the checksum over everything before it, at the end.
"$cli" -mhx2bin -input:ihex -file:boot.hex -merge:bin@0x08004000,app.bin -crc:crc32@0x08008E20 \
  -out:image.bin -overwrite > /dev/null || fail "merge with crc32"
srec_cat '(' boot.hex -intel app.bin -binary -offset 0x08004000 ')' -fill 0xFF 0x08000000 0x08008E20 \
  -crc32-l-e 0x08008E20 -offset -0x08000000 -o want.bin -binary
cmp -s image.bin want.bin || fail "merged image with crc32"
echo "same image: bootloader and application, CRC-32 at the end"

# Each checksum srec_cat writes too, over the application alone.
crc() {  # crc <ours> <srec_cat's filter> [its options...]
  local ours=$1 filter=$2
  shift 2
  "$cli" -mhx2bin -input:bin@0x08004000 -file:app.bin -fill:0xFF -range:0x08004000,0x08009FFF "-crc:$ours@0x08009FFC" \
    -out:got.bin -overwrite > /dev/null || fail "$ours"
  srec_cat app.bin -binary -offset 0x08004000 -fill 0xFF 0x08004000 0x08009FFC "$filter" 0x08009FFC "$@" \
    -crop 0x08004000 0x0800A000 -fill 0xFF 0x08004000 0x0800A000 -offset -0x08004000 -o want.bin -binary
  cmp -s got.bin want.bin || fail "$ours against srec_cat $filter $*"
  echo "same checksum: $ours"
}
crc crc32 -crc32-l-e
crc stm32 -STM32
crc crc16-xmodem-be -crc16-b-e -xmodem
crc crc16-ccitt-false-be -crc16-b-e -broken

# Record files read back by both tools to the same image, with a start
# address, at each record type's limit and with records across 64 KiB
# blocks.
srec_cat app.bin -binary -offset 0x0800FF00 -o cross.hex -intel -obs=16
for case in "ihex 255" "ihex 16" "srec 250" "srec 0" "srec 1"; do
  set -- $case
  "$cli" -mhx2bin -input:ihex -file:cross.hex -merge:ihex,boot.hex -write:$1 -values:$2 -out:out.$1 -overwrite \
    > /dev/null || fail "write $case"
  if [ "$1" = ihex ]; then input=(out.ihex -intel); else input=(out.srec); fi
  srec_cat "${input[@]}" -fill 0xFF 0x08000000 0x08014D20 -offset -0x08000000 -o back1.bin -binary
  objcopy -I "$1" -O binary --gap-fill 0xff "out.$1" back2.bin
  "$cli" -mhx2bin -input:ihex -file:cross.hex -merge:ihex,boot.hex -out:flat.bin -overwrite > /dev/null
  cmp -s back1.bin flat.bin || fail "$case: srec_cat reads another image"
  cmp -s back2.bin flat.bin || fail "$case: objcopy reads another image"
  echo "read back alike: $case"
done
grep -q '^:0400000508000131BD' out.ihex || fail "no start record"
grep -q 'Execution Start Address: 08000131' <<<"$(srec_info out.srec)" || fail "no S7 start"
# No Intel HEX record crosses a 64 KiB block.
python3 - out.ihex <<'PY' || fail "a record crosses a 64 KiB block"
import sys
for line in open(sys.argv[1]):
    n, a, t = int(line[1:3], 16), int(line[3:7], 16), int(line[7:9], 16)
    if t == 0 and a + n > 0x10000:
        sys.exit(1)
PY
# The README's bootloader-plus-application example, run as written, and the
# srec_cat command it replaces: the same image.
python3 - "$root/README.md" <<'PY' > blocks
import re, sys
text = open(sys.argv[1]).read()
section = text[text.index("## From build to flash"):]
section = section[:section.index("\n## ", 1)]
blocks = re.findall(r"```sh\n(.*?)```", section, re.S)
# The section begins with the ELF file; then the bootloader and the
# application, and the srec_cat command.
ours = next(b for b in blocks if "-file:boot.hex" in b)
theirs = next(b for b in blocks if b.startswith("srec_cat"))
print(ours + "\0" + theirs, end="")
PY
mkdir ours theirs
head -c 8192 app.bin > ours/app.bin && cp ours/app.bin theirs/app.bin
cp boot.hex ours/ && cp boot.hex theirs/
python3 -c "import sys; b=open('blocks').read().split('\0'); open('ours.sh','w').write(b[0]); open('theirs.sh','w').write(b[1])"
mkdir bin && ln -s "$cli" bin/tabulatrix-cli
(cd ours && PATH="$dir/bin:$PATH" bash -e ../ours.sh > info.txt) || fail "the README's example"
(cd theirs && bash -e ../theirs.sh) || fail "the README's srec_cat command"
for side in ours theirs; do
  srec_cat "$side/firmware.hex" -intel -offset -0x08000000 -o "$side.bin" -binary
done
cmp -s ours.bin theirs.bin || fail "the README's example makes another image than srec_cat"
grep -q $'^image\t0x08000000\t0x08005FFF\t24576' ours/info.txt || fail "the README's memory map"
echo "same image: the README's example and its srec_cat command"
echo "all alike"

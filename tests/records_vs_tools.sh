#!/usr/bin/env bash
# The images of the record inputs against the ones objcopy and srec_cat make
# of the same files: S3 and Intel HEX with linear and segment bases, S2 and
# S3 mixed, another gap byte, an address window, a damaged checksum.
set -euo pipefail
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*" >&2; exit 1; }
random() { python3 -c "import random,sys; sys.stdout.buffer.write(random.Random($2).randbytes($1))"; }

random 1048576 1 > a.raw
random 300000 2 > b.raw
# Holes that records of 32 bytes do not line up with.
holes=(-exclude 0x100011 0x100203 0x0ABCDE 0x0AC001)
srec_cat a.raw -binary "${holes[@]}" -offset 0x08000000 -o linear.hex -intel -obs=32
srec_cat a.raw -binary "${holes[@]}" -offset 0x08000000 -o linear.s37 -motorola -address-length=4 -obs=32
srec_cat b.raw -binary -exclude 0x100 0x180 -offset 0x1000 -o segment.hex -intel -address-length=3 -obs=16
grep -q '^:02000002' segment.hex || fail "srec_cat wrote no segment records"
# S2 records up to 0xFFFFFF, S3 records above: one file, as a linker's.
srec_cat b.raw -binary -offset 0xFF0000 -o low.s28 -motorola -address-length=3 -obs=32
srec_cat b.raw -binary -offset 0x1000000 -o high.s37 -motorola -address-length=4 -obs=32
{ grep '^S2' low.s28; grep -v '^S0' high.s37; } > mixed.s37

same() {  # same <what> <expected image> <tabulatrix-cli switches...>
  local what=$1 want=$2
  shift 2
  rm -f got.bin
  "$cli" -out:got.bin -overwrite -mhx2bin "$@" > /dev/null || fail "$what: tabulatrix-cli failed"
  cmp -s got.bin "$want" || fail "$what: the image differs from $want"
  echo "same image: $what"
}

objcopy -I ihex -O binary --gap-fill 0xff linear.hex want.bin
same "Intel HEX, linear base" want.bin -file:linear.hex -input:ihex
objcopy -I srec -O binary --gap-fill 0xff linear.s37 want.bin
same "S3 records" want.bin -file:linear.s37 -input:srec -verify
objcopy -I ihex -O binary --gap-fill 0xff segment.hex want.bin
sed 's/$/\r/' segment.hex > segment-crlf.hex
same "Intel HEX, segment base, CR LF breaks" want.bin -file:segment-crlf.hex -input:ihex -verify
objcopy -I srec -O binary --gap-fill 0xff mixed.s37 want.bin
same "S2 and S3 mixed" want.bin -file:mixed.s37 -input:SREC
objcopy -I ihex -O binary --gap-fill 0x00 linear.hex want.bin
same "gap byte 0" want.bin -file:linear.hex -input:ihex -fill:0
# Windows that cut records, and one that reaches past the data.
for window in "0x08000011 0x080FFFF0" "0x07FFFF00 0x08000100" "0x080FFF00 0x08100FFF"; do
  set -- $window
  end=$(printf '0x%X' $(($2 + 1)))
  srec_cat linear.hex -intel -crop "$1" "$end" -fill 0xFF "$1" "$end" -offset "-$1" -o want.bin -binary
  same "window $1 to $2" want.bin -file:linear.hex -input:ihex "-range:$1,$2"
done

# A damaged checksum: objcopy refuses the file, and so does -verify, with
# the line's number; nothing is written.
python3 - <<'PY'
lines = open("linear.hex", "rb").read().split(b"\n")
checksum = int(lines[4][-2:], 16)
lines[4] = lines[4][:-2] + b"%02X" % (checksum ^ 0x55)
open("damaged.hex", "wb").write(b"\n".join(lines))
PY
if objcopy -I ihex -O binary damaged.hex want.bin 2> /dev/null; then fail "objcopy took the damaged file"; fi
rm -f got.bin
if "$cli" -file:damaged.hex -input:ihex -verify -out:got.bin -mhx2bin 2> err.txt; then fail "-verify took the damaged file"; fi
grep -q '^tabulatrix-cli: damaged.hex:5: the checksum is 0x' err.txt || fail "-verify said: $(cat err.txt)"
[ ! -e got.bin ] || fail "-verify wrote an image"
echo "damaged checksum: refused at line 5 by both"

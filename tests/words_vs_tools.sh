#!/usr/bin/env bash
# Words against real readers: the vmem file read by Icarus Verilog's
# $readmemh in both byte orders; vmem and MIF against srec_cat (big-endian
# words) and objcopy (a binary: big-endian; a little-endian RISC-V object:
# little-endian); COE by a reader written from Xilinx's description; the C
# and Pascal word arrays compiled and checked value by value; the assembler
# form's words laid out by the cross assemblers in each target's order.
set -euo pipefail
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
here=$(cd "$(dirname "$0")" && pwd)
mem() { python3 "$here/support/memory_files.py" "$@"; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*" >&2; exit 1; }
same() {  # same <what> <file> <file>
  cmp -s "$2" "$3" || fail "$1: $(diff "$2" "$3" | head -6)"
}
# 40 bytes: five 64-bit words, no two alike.
python3 -c "import sys; sys.stdout.buffer.write(bytes((i * 37 + 11) & 255 for i in range(40)))" > data.bin

# vmem through $readmemh, every width and order; a RAM's image at
# 0x80000000 moved to index 0, as the manual page shows.
for bits in 8 16 32 64; do
  for order in le be; do
    word=-word:$bits,$order
    [ $bits = 8 ] && word=""
    srec_cat data.bin -binary -offset 0x80000000 -o ram.hex -intel
    "$cli" -mhx2bin -file:ram.hex -input:ihex@-0x80000000 $word -write:vmem -out:m.vmem -overwrite ||
      fail "vmem $bits $order"
    n=$((40 * 8 / bits))
    cat > tb.v <<EOF2
module tb;
  reg [$((bits - 1)):0] mem [0:$((n - 1))];
  integer i;
  initial begin
    \$readmemh("m.vmem", mem);
    for (i = 0; i < $n; i = i + 1) \$display("%0h %0h", i, mem[i]);
    \$finish;
  end
endmodule
EOF2
    iverilog -o tb tb.v || fail "iverilog $bits"
    vvp -n tb | grep -v '^VCD\|\$finish' > got.txt
    mem words data.bin $bits $order > want.txt
    same "\$readmemh of -word:$bits,$order" want.txt got.txt
  done
done
# A run that starts off a word, and a gap: padded down and up with the fill
# byte, and the gap not written.
printf '\x01\x02\x03' > three.bin
"$cli" -mhx2bin -file:three.bin -input:bin@0x1001 -merge:bin@0x1010,three.bin -word:32,be -write:vmem -out:m.vmem \
  -overwrite 2> err.txt
grep -q "runs widened to whole 32-bit words with 2 bytes of 0xFF" err.txt || fail "widening not said: $(cat err.txt)"
printf '400 ff010203\n404 10203ff\n' > want.txt
mem vmem m.vmem > got.txt
same "vmem of runs off words" want.txt got.txt

# Big-endian words as srec_cat and objcopy write them from a binary.
for bits in 16 32 64; do
  "$cli" -mhx2bin -file:data.bin -input:bin -word:$bits,be -write:vmem -out:ours.vmem -overwrite
  srec_cat data.bin -binary -o theirs.vmem -VMem $bits
  mem vmem ours.vmem > ours.txt
  mem vmem theirs.vmem > theirs.txt
  same "vmem $bits-bit be against srec_cat" theirs.txt ours.txt
  objcopy -I binary -O verilog --verilog-data-width=$((bits / 8)) data.bin theirs.vmem
  mem vmem theirs.vmem > theirs.txt
  same "vmem $bits-bit be against objcopy" theirs.txt ours.txt
  "$cli" -mhx2bin -file:data.bin -input:bin -word:$bits,be -write:mif -out:ours.mif -overwrite
  srec_cat data.bin -binary -o theirs.mif -Memory_Initialization_File $bits
  mem mif ours.mif > ours.txt
  mem mif theirs.mif > theirs.txt
  same "mif $bits-bit be against srec_cat" theirs.txt ours.txt
  tr -d '\r' < ours.mif | grep -qx "WIDTH=$bits;" || fail "mif WIDTH"
  tr -d '\r' < ours.mif | grep -qx "DEPTH=$((40 * 8 / bits));" || fail "mif DEPTH"
done
# Little-endian words as objcopy writes them from a little-endian object.
riscv64-linux-gnu-objcopy -I binary -O elf32-littleriscv data.bin data.o
for bits in 16 32 64; do
  "$cli" -mhx2bin -file:data.bin -input:bin -word:$bits -write:vmem -out:ours.vmem -overwrite
  riscv64-linux-gnu-objcopy -O verilog --verilog-data-width=$((bits / 8)) data.o theirs.vmem
  mem vmem ours.vmem > ours.txt
  mem vmem theirs.vmem > theirs.txt
  same "vmem $bits-bit le against objcopy" theirs.txt ours.txt
done
# COE: bytes against srec_cat's, and wider words by the description.
"$cli" -mhx2bin -file:data.bin -input:bin -write:coe -out:ours.coe -overwrite
srec_cat data.bin -binary -o theirs.coe -coe -obs=255
mem coe ours.coe > ours.txt
mem coe theirs.coe > theirs.txt
same "coe against srec_cat" theirs.txt ours.txt
for order in le be; do
  "$cli" -mhx2bin -file:data.bin -input:bin -word:32,$order -write:coe -out:ours.coe -overwrite
  mem coe ours.coe > ours.txt
  mem words data.bin 32 $order > want.txt
  same "coe 32-bit $order" want.txt ours.txt
done

# C: the arrays compiled, every value checked against the bytes read as
# words; an odd length's last word filled with 0xFF.
head -c 39 data.bin > odd.bin
for bits in 16 32 64; do
  for order in le be; do
    for file in data.bin odd.bin; do
      "$cli" -bin2c -file:$file -word:$bits,$order -array:Data -length -out:data.c -overwrite 2> /dev/null
      bytes=$(( ($(stat -c %s $file) + bits / 8 - 1) / (bits / 8) * (bits / 8) ))
      cat > check.c <<EOF2
#include <stdint.h>
#include <stdio.h>
extern const uint${bits}_t Data[];
extern const unsigned long Data_length;
int main(void) {
  unsigned char b[64];
  size_t i, k, n = $bytes / ($bits / 8);
  FILE* f = fopen("$file", "rb");
  size_t got = fread(b, 1, sizeof b, f);
  for (i = got; i < sizeof b; ++i) b[i] = 0xFF;
  if (Data_length != n) return 3;
  for (i = 0; i < n; ++i) {
    uint64_t v = 0;
    for (k = 0; k < $bits / 8; ++k)
      v = (v << 8) | b[i * ($bits / 8) + ("$order"[0] == 'b' ? k : $bits / 8 - 1 - k)];
    if (Data[i] != v) { printf("word %u\n", (unsigned)i); return 1; }
  }
  return 0;
}
EOF2
      gcc -std=c99 -Wall -Wextra -pedantic -Werror data.c check.c -o check || fail "C -word:$bits,$order $file"
      ./check || fail "C values -word:$bits,$order $file"
      # The assembler form, linked with the same check.
      "$cli" -bin2c -file:$file -word:$bits,$order -array:Data -length -asm:elf64 -out:data.s -overwrite 2> /dev/null
      gcc -c data.s -o data.o && gcc check.c data.o -o check || fail "asm -word:$bits,$order $file"
      ./check || fail "asm values -word:$bits,$order $file"
    done
  done
done

# The assembler lays the words out in the target's order: big-endian ARM
# holds the values' bytes most significant first.
"$cli" -bin2c -file:data.bin -word:32 -asm:elf32 -out:be.s -overwrite
arm-none-eabi-as -EB be.s -o be.o
arm-none-eabi-objcopy -O binary -j .rodata be.o be.bin
python3 - <<'EOF2' || fail "big-endian ARM words"
data = open("data.bin", "rb").read()
want = b"".join(data[i:i + 4][::-1] for i in range(0, len(data), 4))
assert open("be.bin", "rb").read() == want
EOF2
for as in avr-as aarch64-linux-gnu-as riscv64-linux-gnu-as arm-none-eabi-as; do
  for bits in 16 64; do
    "$cli" -bin2c -file:data.bin -word:$bits -asm:elf32 -out:w.s -overwrite
    $as w.s -o w.o || fail "$as -word:$bits"
  done
done

# Pascal: word, longword and qword constants, checked by fpc.
for bits in 16 32 64; do
  "$cli" -bin2pas -file:data.bin -word:$bits,be -array:Data -length -out:data.inc -overwrite
  python3 - $bits > want.inc <<'EOF2'
import sys
bits = int(sys.argv[1]); n = bits // 8
data = open("data.bin", "rb").read()
values = [int.from_bytes(data[i:i + n], "big") for i in range(0, len(data), n)]
print("Want : Array[1..%d] of %s = (%s);" % (len(values), {16: "word", 32: "longword", 64: "qword"}[bits],
      ", ".join("$%X" % v for v in values)))
EOF2
  cat > check.pas <<'EOF2'
program check;
const
{$I data.inc}
{$I want.inc}
var i : integer;
begin
  if Data_length <> Length(Want) then halt(3);
  for i := 1 to Data_length do
    if Data[i] <> Want[i] then halt(1);
end.
EOF2
  fpc -v0 check.pas > fpc.txt 2>&1 || fail "fpc -word:$bits: $(tail -5 fpc.txt)"
  ./check || fail "Pascal values -word:$bits"
done
echo "words_vs_tools: all passed"

#!/usr/bin/env bash
# The assembler form on the assemblers of each target: all 256 byte values
# and the three constants assembled by Debian's cross binutils, MinGW-w64's
# and clang's own (Mach-O); the bytes read back from each object, the
# symbols, their sizes (ELF), the constants in the target's byte order; the
# x86-64 object linked and run from C and from C++ without a linker warning;
# an empty image; names that are refused.
set -euo pipefail
# shellcheck source=support/target_scratch.sh
source "$(dirname "$0")/support/target_scratch.sh"

# The value of `bytes` little- or big-endian bytes at `offset` of a file.
value() {  # value <file> <offset> <bytes> <le|be>
  python3 -c "import sys; d=open(sys.argv[1],'rb').read()[int(sys.argv[2]):][:int(sys.argv[3])]; print(int.from_bytes(d, 'little' if sys.argv[4]=='le' else 'big'))" "$@"
}
# A symbol's value in the object, from llvm-nm.
symbol() {  # symbol <object> <name>
  local hex
  hex=$(llvm-nm "$1" | awk -v n="$2" '$3 == n { print $1 }')
  [ -n "$hex" ] && echo $((16#$hex))
}

check() {  # check <target> <section> <order> <assembler and its flags...>
  local target=$1 section=$2 order=$3
  shift 3
  local prefix="" long=8
  case $target in coff32|macho64) prefix=_ ;; esac
  case $target in elf32|coff32|coff64) long=4 ;; esac
  "$cli" -mhx2c -input:bin@0x1000 -file:all.bin -crc:crc32 -length -address "-asm:$target" -array:Tab -spaces:4 \
    -out:x.s -overwrite 2> /dev/null || fail "$target: no text"
  rm -f x.o
  "$@" -o x.o x.s || fail "$target: $* refused the text"
  if [ "${target#coff}" != "$target" ]; then
    x86_64-w64-mingw32-objcopy -O binary --only-section="$section" x.o sec.bin || fail "$target: no section $section"
  else
    llvm-objcopy --dump-section "$section=sec.bin" x.o || fail "$target: no section $section"
  fi
  head -c 256 sec.bin | cmp -s - all.bin || fail "$target ($1): the bytes read back differ"
  local base
  base=$(symbol x.o "${prefix}Tab")
  [ -n "$base" ] || fail "$target: no symbol ${prefix}Tab"
  for constant in length:256 address:4096 crc:$crc; do
    local name=${prefix}Tab_${constant%%:*} want=${constant#*:} at
    at=$(symbol x.o "$name")
    [ -n "$at" ] || fail "$target: no symbol $name"
    [ "$(value sec.bin $((at - base)) $long "$order")" = "$want" ] || fail "$target ($1): $name is not $want"
  done
  if [ "${target#elf}" != "$target" ]; then
    local sizes
    sizes=$(llvm-nm -S x.o)
    grep -Eq "^0+ 0+100 [rR] Tab$" <<<"$sizes" || fail "$target ($1): Tab has not size 256"
    grep -Eq " 0+$long [rR] Tab_length$" <<<"$sizes" || fail "$target ($1): Tab_length has not size $long"
    grep -q 'note.GNU-stack' <<<"$(llvm-readelf -S x.o)" || fail "$target ($1): no .note.GNU-stack"
  fi
  echo "assembled and read back: $target with $*"
}

check elf32 .rodata le arm-none-eabi-as
check elf32 .rodata be arm-none-eabi-as -EB
check elf32 .rodata le avr-as
check elf32 .rodata le riscv64-linux-gnu-as -march=rv32i -mabi=ilp32
check elf32 .rodata le as --32
check elf64 .rodata le as
check elf64 .rodata le aarch64-linux-gnu-as
check elf64 .rodata le riscv64-linux-gnu-as
check coff32 .rdata le x86_64-w64-mingw32-as --32
check coff64 .rdata le x86_64-w64-mingw32-as
check macho64 __TEXT,__const le clang -target arm64-apple-macos11 -c
check macho64 __TEXT,__const le clang -target x86_64-apple-macos11 -c

# A section name that holds what an assembler reads as a comment, a
# separator or a flag keeps all of it, and the section stays loaded and
# read-only.
printf 'ab' > two.bin
for assembler in as arm-none-eabi-as avr-as riscv64-linux-gnu-as; do
  "$cli" -bin2c -file:two.bin -asm:elf32 '-section:.x#y@z;w,q' -out:sec.s -overwrite
  $assembler -o sec.o sec.s || fail "$assembler: the quoted section"
  grep -Eq '\.x#y@z;w,q +PROGBITS .* A ' <<<"$(llvm-readelf -S sec.o)" || fail "$assembler: $(llvm-readelf -S sec.o)"
done
"$cli" -bin2c -file:two.bin -asm:coff64 '-section:.x#y' -out:sec.s -overwrite
x86_64-w64-mingw32-as -o sec.o sec.s
grep -A1 -F '.x#y' <<<"$(x86_64-w64-mingw32-objdump -h sec.o)" | grep -q 'READONLY' || fail "COFF: the quoted section"
echo "section names kept whole: ELF on four assemblers, COFF"

# Linked and run from C and from C++: the same bytes, no warning.
"$cli" -mhx2c -input:bin@0x1000 -file:all.bin -length -address -asm:elf64 -array:Tab -out:tab.s -overwrite
cat > use.c <<'C'
#include <stdio.h>
extern const unsigned char Tab[];
extern const unsigned long Tab_length, Tab_address;
int main(void) {
  unsigned long same = 0;
  for (unsigned long i = 0; i < Tab_length; ++i) same += Tab[i] == i;
  printf("%lu %lu %lx\n", same, Tab_length, Tab_address);
  return 0;
}
C
sed -e 's/^extern const/extern "C" const/' -e 's/stdio.h/cstdio/' use.c > use.cpp
gcc -c tab.s -o tab.o
gcc -Wl,--fatal-warnings use.c tab.o -o use_c || fail "C: the link warned or failed"
g++ -Wl,--fatal-warnings use.cpp tab.o -o use_cpp || fail "C++: the link warned or failed"
[ "$(./use_c)" = "256 256 1000" ] || fail "C reads $(./use_c)"
[ "$(./use_cpp)" = "256 256 1000" ] || fail "C++ reads $(./use_cpp)"
echo "linked and run: C and C++"
# A MinGW-w64 program, run under Wine where there is one.
"$cli" -mhx2c -input:bin@0x1000 -file:all.bin -length -address -asm:coff64 -array:Tab -out:tab64.s -overwrite
x86_64-w64-mingw32-gcc -Wl,--fatal-warnings use.c tab64.s -o use.exe || fail "MinGW-w64: the link warned or failed"
if command -v wine64 > /dev/null || [ -x /usr/lib/wine/wine64 ]; then
  wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
  wineserver=$(dirname "$(readlink -f "$wine")")/wineserver
  export WINEPREFIX="$dir/wine" WINEDEBUG=-all
  [ "$("$wine" use.exe 2> /dev/null | tr -d '\r')" = "256 256 1000" ] || fail "the MinGW-w64 program read other bytes"
  echo "linked and run: a MinGW-w64 program under Wine"
fi

# An empty image: the symbol with size 0.
: > empty.bin
"$cli" -bin2c -file:empty.bin -asm:elf64 -array:None -out:empty.s -overwrite
as -o empty.o empty.s
grep -Eq "^0+ 0+ [rR] None$" <<<"$(llvm-nm -S empty.o)" || fail "the empty image's symbol: $(llvm-nm -S empty.o)"
echo "empty image: a symbol of size 0"

# Names that are no C identifier, and forms that do not go together, are
# refused in one line; nothing is stored.
for args in "-array:1st" "-array:a-b" "-literal" "-static" "-type:uint32_t"; do
  if "$cli" -bin2c -file:all.bin -asm:elf64 $args -out:refused.s 2> err.txt; then fail "$args was taken"; fi
  [ "$(wc -l < err.txt)" = 1 ] || fail "$args: not one line: $(cat err.txt)"
  [ ! -e refused.s ] || fail "$args: a file was stored"
done
echo "refused: names that are no identifier, -literal, -static, a wide type"

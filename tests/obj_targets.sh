#!/usr/bin/env bash
# The object form on real linkers: every target's object, with all 256 byte
# values and the three constants, read back from the object and from the
# program each linker makes of it with a C unit that reads every byte and
# every constant (GNU ld and ld.lld for ELF, with --fatal-warnings; MinGW-w64's
# ld and lld-link for COFF, run under Wine where the target runs there;
# ld64.lld for Mach-O); like: from the cross compilers' own objects where a
# table's flags do not suit the program; the edge cases and refusals.
set -euo pipefail
read_elf="python3 $(cd "$(dirname "$0")" && pwd)/support/elf_symbol.py"
# shellcheck source=support/target_scratch.sh
source "$(dirname "$0")/support/target_scratch.sh"
all=$(python3 -c "print(bytes(range(256)).hex())")
ld64=$(command -v ld64.lld || echo /usr/lib/llvm-14/bin/ld64.lld)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
[ -x "$wine" ] || wine=""

# The unit that reads the array: every byte and the constants, no C library.
cat > start.c <<'C'
extern const unsigned char Tab[];
extern const unsigned long Tab_length, Tab_address, Tab_crc;
int start(void) {
  unsigned long same = 0;
  for (unsigned long i = 0; i < Tab_length; ++i) same += Tab[i] == i;
  return same == 256 && Tab_length == 256 && Tab_address == 0x1000 && Tab_crc == CRC ? 42 : 1;
}
C
object() {  # object <target> <out> [switches...]: the array of all.bin at 0x1000
  local target=$1 out=$2
  shift 2
  "$cli" -mhx2c -input:bin@0x1000 -file:all.bin -crc:crc32 -length -address "-obj:$target" -array:Tab -out:"$out" \
    -overwrite "$@" 2> /dev/null || fail "$target: no object"
}
# The array and its constants in an ELF file (object or program), by the
# tests' own reader.
check_elf() {  # check_elf <what> <file> <long bytes>
  local what=$1 file=$2 long=$3
  [ "$($read_elf "$file" Tab)" = "$all" ] || fail "$what: the bytes read back differ"
  [ "$($read_elf --size "$file" Tab)" = 256 ] || fail "$what: Tab has not size 256"
  for constant in length:256 address:4096 crc:$crc; do
    [ "$($read_elf --value "$file" "Tab_${constant%%:*}")" = "${constant#*:}" ] || fail "$what: Tab_${constant%%:*} is not ${constant#*:}"
    [ "$($read_elf --size "$file" "Tab_${constant%%:*}")" = "$long" ] || fail "$what: Tab_${constant%%:*} has not size $long"
  done
}

# ELF: target, the width of its unsigned long, the compiler of the reading
# unit, then the links as "linker flags...", each a word list.
elf() {  # elf <target|like> <long> "<cc and flags>" "<link>" ["<link>"...]
  local target=$1 long=$2 cc=$3
  shift 3
  local tag=${target//[:\/]/_}
  # shellcheck disable=SC2086
  $cc -O1 -ffreestanding -DCRC=${crc}UL -c start.c -o "start_$tag.o" || fail "$target: $cc"
  [ "$target" = like ] && target="like:start_$tag.o"
  object "$target" "tab_$tag.o"
  check_elf "$target" "tab_$tag.o" "$long"
  grep -q 'note.GNU-stack' <<<"$(llvm-readelf -S "tab_$tag.o")" || fail "$target: no .note.GNU-stack"
  grep -Eq '\.rodata +PROGBITS .* A ' <<<"$(llvm-readelf -S "tab_$tag.o")" || fail "$target: .rodata is not read-only data"
  local link
  for link in "$@"; do
    # shellcheck disable=SC2086
    $link --fatal-warnings -e start -o "prog_$tag" "start_$tag.o" "tab_$tag.o" || fail "$target: $link"
    check_elf "$target linked by ${link%% *}" "prog_$tag" "$long"
    echo "linked and read back: $target ($cc) with $link"
  done
}

# x86-64: linked into C and C++ programs by both linkers, and run.
object elf64-x86-64 tab64.o
check_elf elf64-x86-64 tab64.o 8
cat > use.c <<'C'
#include <stdio.h>
extern const unsigned char Tab[];
extern const unsigned long Tab_length, Tab_address, Tab_crc;
int main(void) {
  unsigned long same = 0;
  for (unsigned long i = 0; i < Tab_length; ++i) same += Tab[i] == i;
  printf("%lu %lu %lx %lu\n", same, Tab_length, Tab_address, Tab_crc);
  return 0;
}
C
sed -e 's/^extern const/extern "C" const/' -e 's/stdio.h/cstdio/' use.c > use.cpp
want="256 256 1000 $crc"
for linker in bfd lld; do
  gcc -fuse-ld=$linker -Wl,--fatal-warnings use.c tab64.o -o use_c || fail "C, ld.$linker: the link warned or failed"
  g++ -fuse-ld=$linker -Wl,--fatal-warnings use.cpp tab64.o -o use_cpp || fail "C++, ld.$linker: the link warned or failed"
  [ "$(./use_c)" = "$want" ] || fail "C with ld.$linker reads $(./use_c)"
  [ "$(./use_cpp)" = "$want" ] || fail "C++ with ld.$linker reads $(./use_cpp)"
  echo "linked and run: elf64-x86-64 from C and C++ with ld.$linker"
done

elf elf32-i386 4 "clang --target=i386-linux-gnu" "ld -m elf_i386" "ld.lld -m elf_i386"
# (its own unit says that it needs no executable stack, as clang's units do)
m4="arm-none-eabi-gcc -mcpu=cortex-m4 -mthumb -Wa,--noexecstack"
elf elf32-littlearm 4 "$m4 -mfloat-abi=hard -mfpu=fpv4-sp-d16" arm-none-eabi-ld ld.lld
elf elf32-littlearm 4 "$m4 -mfloat-abi=soft" arm-none-eabi-ld ld.lld
elf elf32-bigarm 4 "$m4 -mbig-endian -mfloat-abi=soft" "arm-none-eabi-ld -EB" ld.lld
elf elf64-littleaarch64 8 "clang --target=aarch64-linux-gnu" aarch64-linux-gnu-ld ld.lld
elf elf32-littleriscv 4 "clang --target=riscv32-unknown-elf -march=rv32imac -mabi=ilp32" \
  "riscv64-linux-gnu-ld -m elf32lriscv" ld.lld
elf like 4 "clang --target=riscv32-unknown-elf -march=rv32imac -mabi=ilp32" "riscv64-linux-gnu-ld -m elf32lriscv" ld.lld
elf like 8 "clang --target=riscv64-unknown-linux-gnu -march=rv64gc -mabi=lp64d" riscv64-linux-gnu-ld ld.lld
elf elf32-avr 4 "clang --target=avr -mmcu=atmega328p" "avr-ld -m avr5"
elf like 4 "clang --target=avr -mmcu=atmega328p" "avr-ld -m avr5" ld.lld
# What like: keeps that the table's row would lose: the float ABI.
object elf64-littleriscv plain_rv64.o
clang --target=riscv64-unknown-linux-gnu -march=rv64gc -mabi=lp64d -O1 -ffreestanding "-DCRC=${crc}UL" -c start.c -o rv64d.o
if ld.lld -e start -o /dev/null rv64d.o plain_rv64.o 2> /dev/null; then
  fail "ld.lld joined a soft-float object to a double-float program: the like: case tests nothing"
fi
echo "like: needed and sufficient: ld.lld refuses the table's rv64 object beside an lp64d program"

# COFF, against what clang-cl makes of the same declaration: the section's
# flags but the alignment, the symbols external in it.
printf 'const unsigned char Tab[256] = {1};\nconst unsigned long Tab_length = 256;\n' > decl.c
clang --driver-mode=cl /c decl.c /Fodecl.obj > /dev/null
rdata_flags() { llvm-readobj -S "$1" | awk '/Name: \.rdata/ { on = 1 } on && /Characteristics/ { print $NF; exit }'; }
strip_align() { printf '0x%X' $(( $1 & ~0x00F00000 )); }
[ "$(strip_align "$(rdata_flags decl.obj | tr -d '()')")" = "$(strip_align 0x40000040)" ] ||
  fail "clang-cl's .rdata is $(rdata_flags decl.obj), not initialised read-only data"
coff() {  # coff <target> <clang target> <lld-link machine>
  local target=$1 triple=$2 machine=$3 prefix=""
  [ "$target" = pe-i386 ] && prefix=_
  object "$target" "$target.o"
  [ "$(strip_align "$(rdata_flags "$target.o" | tr -d '()')")" = "$(strip_align 0x40000040)" ] || fail "$target: .rdata flags"
  local syms
  syms=$(llvm-readobj --symbols "$target.o")
  for name in Tab Tab_length Tab_address Tab_crc; do
    grep -A5 "Name: $prefix$name\$" <<<"$syms" | grep -q 'StorageClass: External' || fail "$target: $prefix$name is not external"
  done
  if [ "$target" = pe-i386 ]; then
    grep -A3 'Name: @feat.00' <<<"$syms" | grep -q 'Value: 1' || fail "pe-i386: no @feat.00 with the SafeSEH bit"
  fi
  clang --target="$triple" -O1 "-DCRC=${crc}UL" -c start.c -o "start_$target.obj"
  local safeseh=""
  [ "$target" = pe-i386 ] && safeseh=/safeseh
  lld-link /nodefaultlib /entry:start /subsystem:console "/machine:$machine" $safeseh "start_$target.obj" "$target.o" \
    "/out:$target.exe" > /dev/null || fail "$target: lld-link"
  grep -q "$all" <<<"$(od -An -v -tx1 "$target.exe" | tr -d ' \n')" || fail "$target: the bytes are not in the program"
  echo "linked by lld-link: $target"
}
coff pe-x86-64 x86_64-pc-windows-msvc x64
coff pe-i386 i686-pc-windows-msvc x86
coff pe-aarch64-little aarch64-pc-windows-msvc arm64
object pe-x86-64 mingw.o
x86_64-w64-mingw32-gcc -Wl,--fatal-warnings use.c mingw.o -o use.exe || fail "MinGW-w64: the link warned or failed"
clang --target=i686-w64-mingw32 -O1 "-DCRC=${crc}UL" -c start.c -o start_mingw32.o
i686-w64-mingw32-ld --fatal-warnings -e _start -o mingw32.exe start_mingw32.o pe-i386.o || fail "i686-w64-mingw32-ld"
grep -q "$all" <<<"$(od -An -v -tx1 mingw32.exe | tr -d ' \n')" || fail "pe-i386: the bytes are not in MinGW's program"
echo "linked by MinGW-w64's ld: pe-x86-64, pe-i386"
if [ -n "$wine" ]; then
  wineserver=$(dirname "$(readlink -f "$wine")")/wineserver
  export WINEPREFIX="$dir/wine" WINEDEBUG=-all
  [ "$("$wine" use.exe 2> /dev/null | tr -d '\r')" = "$want" ] || fail "the MinGW-w64 program read other bytes"
  status=0
  "$wine" pe-x86-64.exe > /dev/null 2>&1 || status=$?
  [ "$status" = 42 ] || fail "the lld-link program ended with $status, not 42"
  echo "run under Wine: the MinGW-w64 and the lld-link programs"
fi
# A section name past COFF's eight characters goes by the string table.
object pe-x86-64 long.o -section:.rdata_tabulatrix
grep -q 'Name: .rdata_tabulatrix ' <<<"$(llvm-readobj -S long.o)" || fail "the long COFF section name"
x86_64-w64-mingw32-gcc -Wl,--fatal-warnings use.c long.o -o long.exe || fail "MinGW-w64 with the long section name"
lld-link /nodefaultlib /entry:start /subsystem:console start_pe-x86-64.obj long.o /out:long2.exe > /dev/null ||
  fail "lld-link with the long section name"
echo "a long COFF section name: both linkers"

# Mach-O, linked with an object clang made that reads the array.
for arch in arm64 x86_64; do
  target=mach-o-${arch//_/-}
  object "$target" "$target.o"
  clang -target "$arch-apple-macos11" -O1 "-DCRC=${crc}UL" -c start.c -o "start_$arch.o"
  "$ld64" -dylib -arch "$arch" -platform_version macos 11.0 11.0 "start_$arch.o" "$target.o" -o "$arch.dylib" ||
    fail "$target: ld64.lld"
  for name in _Tab _Tab_length _Tab_address _Tab_crc; do
    llvm-nm "$arch.dylib" | grep -q " S $name\$" || fail "$target: no $name in the library"
  done
  llvm-objcopy --dump-section "__TEXT,__const=const.bin" "$target.o"
  [ "$(head -c 256 const.bin | od -An -v -tx1 | tr -d ' \n')" = "$all" ] || fail "$target: the bytes read back differ"
  [ "$(python3 -c "import sys; print(int.from_bytes(open('const.bin','rb').read()[264:272], 'little'))")" = 4096 ] ||
    fail "$target: _Tab_address"
  echo "linked by ld64.lld and read back: $target"
done

# Alignment at 1 and at each format's largest, seen in the linked program.
object elf64-x86-64 a1.o -align:1
gcc -Wl,--fatal-warnings use.c a1.o -o a1 && [ "$(./a1)" = "$want" ] || fail "-align:1"
object pe-x86-64 a8k.o -align:8192
lld-link /nodefaultlib /entry:start /subsystem:console start_pe-x86-64.obj a8k.o /out:a8k.exe /map:a8k.map > /dev/null
address=$(awk '$2 == "Tab" { print $3 }' a8k.map)
[ -n "$address" ] && [ $((16#$address % 8192)) = 0 ] || fail "pe-x86-64 -align:8192: Tab at $address"
object mach-o-arm64 a32k.o -align:32768
"$ld64" -dylib -arch arm64 -platform_version macos 11.0 11.0 start_arm64.o a32k.o -o a32k.dylib
address=$(llvm-nm a32k.dylib | awk '$3 == "_Tab" { print $1 }')
[ $((16#$address % 32768)) = 0 ] || fail "mach-o-arm64 -align:32768: _Tab at $address"
object elf64-x86-64 a256m.o -align:268435456
[ "$($read_elf --section a256m.o Tab)" = ".rodata 1 2 268435456" ] || fail "elf64 -align:268435456"
echo "aligned: 1, 8192 (COFF), 32768 (Mach-O), 2^28 (ELF)"

# x86-64's ABI aligns an array of 16 bytes or more to 16, and clang reads
# one declared with its size with aligned vector loads: after an object of
# three bytes, which leaves the next address odd, the program still runs.
python3 -c "import sys; sys.stdout.buffer.write(bytes(range(256)) * 16)" > t4k.bin
printf 'abc' > three.bin
printf 'extern const unsigned char Tab[4096];\nunsigned sum(void) { unsigned s = 0; for (int i = 0; i < 4096; i++) s += Tab[i]; return s; }\n' > vec.c
printf '#include <stdio.h>\nunsigned sum(void);\nint main(void) { printf("%%u\\n", sum()); return 0; }\n' > vecmain.c
for target in elf64-x86-64 pe-x86-64 mach-o-x86-64; do
  "$cli" -bin2c -file:three.bin -obj:$target -array:Pad -out:pad_$target.o -overwrite
  "$cli" -bin2c -file:t4k.bin -obj:$target -array:Tab -length -out:t4k_$target.o -overwrite
done
clang -O3 -c vec.c -o vec.o
clang -O2 vecmain.c vec.o pad_elf64-x86-64.o t4k_elf64-x86-64.o -o vec
[ "$(./vec)" = 522240 ] || fail "elf64-x86-64: clang's vector loads read $(./vec)"
address=$(llvm-nm vec | awk '$3 == "Tab" { print $1 }')
[ $((16#$address % 16)) = 0 ] || fail "elf64-x86-64: Tab at $address"
if [ -n "$wine" ]; then
  clang --target=x86_64-w64-mingw32 -O3 -c vec.c -o vec.obj
  x86_64-w64-mingw32-gcc vecmain.c vec.obj pad_pe-x86-64.o t4k_pe-x86-64.o -o vec.exe
  [ "$("$wine" vec.exe 2> /dev/null | tr -d '\r')" = 522240 ] || fail "pe-x86-64: clang's vector loads failed under Wine"
fi
clang -target x86_64-apple-macos11 -O3 -c vec.c -o vec_mach.o
"$ld64" -dylib -arch x86_64 -platform_version macos 11.0 11.0 vec_mach.o pad_mach-o-x86-64.o t4k_mach-o-x86-64.o -o vec.dylib
address=$(llvm-nm vec.dylib | awk '$3 == "_Tab" { print $1 }')
[ $((16#$address % 16)) = 0 ] || fail "mach-o-x86-64: _Tab at $address"
echo "x86-64: a 4 KiB array aligned to 16 after a 3-byte one, read by clang's vector loads (ELF, COFF run; Mach-O linked)"

# An empty image: a symbol of size 0, which links.
: > empty.bin
"$cli" -bin2c -file:empty.bin -obj:elf64-x86-64 -array:None -out:empty.o -overwrite
[ "$($read_elf --size empty.o None)" = 0 ] || fail "the empty image's symbol"
printf 'extern const unsigned char None[];\nint main(void) { return None == 0; }\n' > none.c
gcc -Wl,--fatal-warnings none.c empty.o -o none && ./none || fail "the empty image's object does not link"
echo "empty image: a symbol of size 0, linked"

# Refused in one line, nothing stored.
for args in "-array:1st" "-literal" "-static" "-asm:elf64" "-type:uint32_t" "-obj:like:all.bin" "-obj:elf99"; do
  if "$cli" -bin2c -file:all.bin -obj:elf64-x86-64 $args -out:refused.o 2> err.txt; then fail "$args was taken"; fi
  [ "$(wc -l < err.txt)" = 1 ] || fail "$args: not one line: $(cat err.txt)"
  [ ! -e refused.o ] || fail "$args: a file was stored"
done
: > kept.o
if "$cli" -bin2c -file:all.bin -obj:elf64-x86-64 -out:kept.o 2> err.txt; then fail "an object was appended"; fi
[ ! -s kept.o ] || fail "the existing file was changed"
if "$cli" -bin2c -file:all.bin -obj:elf64-x86-64 2> err.txt; then fail "an object without -out: was taken"; fi
[ "$(cat err.txt)" = "Please define Output-File!" ] || fail "without -out: $(cat err.txt)"
echo "refused: a name that is no identifier, other forms, a wide type, a target that is none, appending, no -out:"

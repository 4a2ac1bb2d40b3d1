#!/usr/bin/env bash
# Builds examples/cmake-project against a Tabulatrix CMake package (a build
# tree, or an installed or unpacked package: the folder that holds
# TabulatrixConfig.cmake), checks the compiled array's bytes, checks that a
# second build does nothing, then changes the input and checks the rebuild.
set -euo pipefail
package_dir=$1
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp -r "$root/examples/cmake-project" "$dir/project"
cp "$root/examples/boot.mhx" "$dir/boot.mhx"
generator=()
if command -v ninja > /dev/null; then generator=(-G Ninja); fi
cmake -S "$dir/project" -B "$dir/build" "${generator[@]}" -DTabulatrix_DIR="$package_dir" > /dev/null
cmake --build "$dir/build" > /dev/null
want="A54DCA182530BB1D6D132CDED6237B2ED91E3F721FCB1971174494D6493C9D5C3460BE31201E69FEFFFFFFFFFFFFFFFF55AA0001"
got=$("$dir/build/show_boot")
[ "$got" = "$want"$'\n'"00000100" ] || { echo "compiled bytes: $got, expected $want" >&2; exit 1; }
# Nothing changed: nothing to do.
if [ ${#generator[@]} -gt 0 ]; then
  again=$(cmake --build "$dir/build")
  grep -q "no work to do" <<<"$again" || { echo "a second build did work: $again" >&2; exit 1; }
fi
# A changed input makes a new array on the next build.
sleep 1
printf 'S1050200C0DE00\r\n' > "$dir/boot.mhx"
cmake --build "$dir/build" > /dev/null
got=$("$dir/build/show_boot")
[ "$got" = "C0DE"$'\n'"00000200" ] || { echo "after the change: $got, expected C0DE at 00000200" >&2; exit 1; }
# The fastest form by itself here: the assembler's.
[ -f "$dir/build/tabulatrix/show_boot/Boot.s" ] || { echo "GCC on ELF took no assembler form" >&2; exit 1; }
# A changed option makes the array again too: each FORM, the same bytes.
for form in braces literal asm object; do
  cmake -S "$dir/project" -B "$dir/build" -DBOOT_FORM=$form > /dev/null
  cmake --build "$dir/build" > /dev/null
  [ "$("$dir/build/show_boot")" = "C0DE"$'\n'"00000200" ] || { echo "FORM $form: wrong bytes" >&2; exit 1; }
done
grep -q '^  \.ascii "\\300\\336"' "$dir/build/tabulatrix/show_boot/Boot.s" || { echo "FORM asm made no .ascii" >&2; exit 1; }
[ "$(head -c 4 "$dir/build/tabulatrix/show_boot/Boot.o")" = $'\x7fELF' ] || { echo "FORM object made no object" >&2; exit 1; }

# A C++ project, the array made in a subdirectory: the assembler form is
# enabled there, and C++ reads the same bytes through the header.
mkdir -p "$dir/cxx/sub"
cp "$root/examples/boot.mhx" "$dir/cxx/boot.mhx"
cat > "$dir/cxx/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(CxxOnly CXX)
find_package(Tabulatrix CONFIG REQUIRED)
add_subdirectory(sub)
CMAKE
cat > "$dir/cxx/sub/CMakeLists.txt" <<'CMAKE'
add_executable(show main.cpp)
tabulatrix_add_array(show INPUT ../boot.mhx NAME Boot LENGTH)
CMAKE
sed -i 's/ LENGTH)/)/' "$dir/cxx/sub/CMakeLists.txt"
cat > "$dir/cxx/sub/main.cpp" <<'CPP'
#include <cstdio>
#include "Boot.h"
int main() {
  for (unsigned long i = 0; i < Boot_length; ++i) std::printf("%02X", Boot[i]);
  std::printf("\n%08lX\n", Boot_address);
}
CPP
cmake -S "$dir/cxx" -B "$dir/cxx-build" "${generator[@]}" -DTabulatrix_DIR="$package_dir" -DCMAKE_EXE_LINKER_FLAGS=-Wl,--fatal-warnings > /dev/null
cmake --build "$dir/cxx-build" > /dev/null
[ "$("$dir/cxx-build/sub/show")" = "$want"$'\n'"00000100" ] || { echo "C++ read other bytes: $("$dir/cxx-build/sub/show")" >&2; exit 1; }
# The object form there too, with both generators: linked, nothing compiled
# of the array.
sed -i 's/NAME Boot)/NAME Boot FORM object)/' "$dir/cxx/sub/CMakeLists.txt"
for gen in Ninja "Unix Makefiles"; do
  command -v ninja > /dev/null || [ "$gen" != Ninja ] || continue
  rm -rf "$dir/cxx-build"
  cmake -S "$dir/cxx" -B "$dir/cxx-build" -G "$gen" -DTabulatrix_DIR="$package_dir" -DCMAKE_EXE_LINKER_FLAGS=-Wl,--fatal-warnings > /dev/null
  cmake --build "$dir/cxx-build" > /dev/null
  [ "$("$dir/cxx-build/sub/show")" = "$want"$'\n'"00000100" ] || { echo "C++, FORM object, $gen: other bytes" >&2; exit 1; }
  [ -f "$dir/cxx-build/sub/tabulatrix/show/Boot.o" ] || { echo "C++, FORM object, $gen: no Boot.o" >&2; exit 1; }
done
# Pascal, which CMake does not compile: the include file, its path in a
# variable.
mkdir "$dir/pascal"
printf '\001\002\003' > "$dir/pascal/logo.bin"
cat > "$dir/pascal/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(PascalData NONE)
find_package(Tabulatrix CONFIG REQUIRED)
add_custom_target(units ALL)
tabulatrix_add_array(units INPUT logo.bin NAME Logo LANGUAGE PASCAL TYPE uint8 OUTPUT_VARIABLE logo_file)
file(WRITE "${CMAKE_BINARY_DIR}/where.txt" "${logo_file}")
CMAKE
cmake -S "$dir/pascal" -B "$dir/pascal-build" "${generator[@]}" -DTabulatrix_DIR="$package_dir" > /dev/null
cmake --build "$dir/pascal-build" > /dev/null
inc=$(cat "$dir/pascal-build/where.txt")
grep -q '^  Logo : Array\[1\.\.3\] of uint8 =' "$inc" && grep -q '^  Logo_length = 3;' "$inc" ||
  { echo "the Pascal include file $inc is not right" >&2; exit 1; }
# An image from a bootloader in Intel HEX (its format from its name) and an
# application merged after it, the CRC-32 at the end, written as Intel HEX
# (the form from the output's name);
# an array of the same inputs with its checksum declared. srec_cat makes
# the same image.
mkdir "$dir/image"
printf ':020000040800F2\n:04000000DEADBEEFC4\n:00000001FF\n' > "$dir/image/boot.hex"
printf '\001\002\003\004' > "$dir/image/app.bin"
cat > "$dir/image/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(Firmware C)
find_package(Tabulatrix CONFIG REQUIRED)
tabulatrix_add_image(firmware OUTPUT firmware.hex INPUT boot.hex MERGE bin@0x08000010,app.bin
                     CRC crc32@0x08000014)
add_executable(show_crc main.c)
tabulatrix_add_array(show_crc INPUT boot.hex NAME Fw MERGE bin@0x08000010,app.bin CRC crc32)
CMAKE
cat > "$dir/image/main.c" <<'C'
#include <stdio.h>
#include "Fw.h"
int main(void) {
  printf("%lu %08lX %08lX\n", Fw_length, Fw_address, Fw_crc);
  return 0;
}
C
cmake -S "$dir/image" -B "$dir/image-build" "${generator[@]}" -DTabulatrix_DIR="$package_dir" > /dev/null
cmake --build "$dir/image-build" > /dev/null
if command -v srec_cat > /dev/null; then
  srec_cat "(" "$dir/image/boot.hex" -intel "$dir/image/app.bin" -binary -offset 0x08000010 ")" \
    -fill 0xFF 0x08000000 0x08000014 -crc32-l-e 0x08000014 -o "$dir/want.hex" -intel
  for hex in want:"$dir/want.hex" got:"$dir/image-build/firmware.hex"; do
    srec_cat "${hex#*:}" -intel -fill 0xFF 0x08000000 0x08000018 -offset -0x08000000 -o "$dir/${hex%%:*}.bin" -binary
  done
  cmp -s "$dir/want.bin" "$dir/got.bin" || { echo "tabulatrix_add_image made another image" >&2; exit 1; }
fi
# A bootloader binary first, placed with FORMAT bin@ADDRESS.
printf '\336\255\276\357' > "$dir/image/boot.bin"
cat >> "$dir/image/CMakeLists.txt" <<'CMAKE'
tabulatrix_add_image(placed OUTPUT placed.hex INPUT boot.bin FORMAT bin@0x08000000 MERGE bin@0x08000010,app.bin)
CMAKE
cmake --build "$dir/image-build" --target placed > /dev/null
python3 - "$dir/image-build/placed.hex" <<'PY'
import sys
data = bytes.fromhex("DEADBEEF" + "FF" * 12 + "01020304")
got = {}
base = 0
for line in open(sys.argv[1]):
    rec = bytes.fromhex(line.strip()[1:])
    kind, at = rec[3], rec[1] << 8 | rec[2]
    if kind == 4: base = (rec[4] << 8 | rec[5]) << 16
    if kind == 0:
        for i, b in enumerate(rec[4:-1]): got[base + at + i] = b
want = {0x08000000 + i: b for i, b in enumerate(data) if i < 4 or i >= 16}
sys.exit(0 if got == want else f"FORMAT bin@0x08000000 made {sorted(got.items())[:4]}...")
PY
# From the linker's ELF file to a UF2 file for an RP2040, the CRC-32 in the
# sector's last word: FORMAT and WRITE from the names.
if command -v as > /dev/null && command -v ld > /dev/null; then
  printf '  .text\n  .ascii "application"\n' | as -o "$dir/image/app.o"
  printf 'SECTIONS { .text 0x10000000 : { *(.text) } }\n' > "$dir/image/app.ld"
  ld -T "$dir/image/app.ld" -e 0 "$dir/image/app.o" -o "$dir/image/app.elf"
  cat >> "$dir/image/CMakeLists.txt" <<'CMAKE'
tabulatrix_add_image(pico OUTPUT app.uf2 INPUT app.elf FAMILY rp2040 CRC crc32@0x10000FFC)
CMAKE
  cmake --build "$dir/image-build" --target pico > /dev/null
  python3 - "$dir/image-build/app.uf2" <<'PY'
import struct, sys, zlib
f = open(sys.argv[1], "rb").read()
pages = b"".join(f[i + 32:i + 288] for i in range(0, len(f), 512))
heads = [struct.unpack_from("<8I", f, i) for i in range(0, len(f), 512)]
assert len(heads) == 16 and all(h[3] == 0x10000000 + 256 * n and h[5] == n and h[6] == 16 and h[7] == 0xE48BFF56
                                for n, h in enumerate(heads)), heads[:2]
body = b"application".ljust(4092, b"\xff")
sys.exit(0 if pages == body + struct.pack("<I", zlib.crc32(body)) else "the UF2's sector: %r" % pages[:16])
PY
fi
crc=$(python3 -c "import zlib; print('%08X' % zlib.crc32(bytes.fromhex('DEADBEEF' + 'FF' * 12 + '01020304')))")
[ "$("$dir/image-build/show_crc")" = "20 08000000 $crc" ] ||
  { echo "the array of merged inputs: $("$dir/image-build/show_crc"), expected 20 08000000 $crc" >&2; exit 1; }
# A merged input that changes makes the image and the array again.
if [ ${#generator[@]} -gt 0 ]; then
  grep -q "no work to do" <<<"$(cmake --build "$dir/image-build")" || { echo "the image was made twice" >&2; exit 1; }
fi
sleep 1
before=$(cat "$dir/image-build/firmware.hex")
printf '\005\006\007\010' > "$dir/image/app.bin"
cmake --build "$dir/image-build" > /dev/null
[ "$(cat "$dir/image-build/firmware.hex")" != "$before" ] || { echo "a changed merge input made no new image" >&2; exit 1; }
[ "$("$dir/image-build/show_crc")" != "20 08000000 $crc" ] || { echo "a changed merge input made no new array" >&2; exit 1; }
# Names the compiler or another array would meet are refused when the
# project is configured, one line each.
refused() {
  local calls=$1 want=$2 case_dir
  case_dir=$(mktemp -d "$dir/refused.XXXX")
  printf '\001' > "$case_dir/a.bin"
  cat > "$case_dir/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.20)
project(Refused C)
find_package(Tabulatrix CONFIG REQUIRED)
add_executable(app main.c)
$calls
CMAKE
  echo 'int main(void) { return 0; }' > "$case_dir/main.c"
  local out
  if out=$(cmake -S "$case_dir" -B "$case_dir/build" "${generator[@]}" -DTabulatrix_DIR="$package_dir" 2>&1); then
    echo "configured although it should not: $calls" >&2; exit 1
  fi
  grep -qF "$want" <<<"$out" || { echo "for: $calls"$'\n'"expected: $want"$'\n'"got: $out" >&2; exit 1; }
}
refused $'tabulatrix_add_array(app INPUT a.bin NAME Boot)\ntabulatrix_add_array(app INPUT a.bin NAME Boot)' \
  "NAME Boot is used twice in app (first as Boot)"
refused $'tabulatrix_add_array(app INPUT a.bin NAME Boot)\ntabulatrix_add_array(app INPUT a.bin NAME boot LANGUAGE PASCAL)' \
  "NAME boot is used twice in app (first as Boot)"
refused 'tabulatrix_add_array(app INPUT a.bin NAME int)' "NAME int is a keyword of C or C++"
refused 'tabulatrix_add_array(app INPUT a.bin NAME class)' "NAME class is a keyword of C or C++"
refused 'tabulatrix_add_array(app INPUT a.bin NAME Begin LANGUAGE PASCAL)' "NAME Begin is a reserved word of Pascal"
refused 'tabulatrix_add_image(img OUTPUT x.hex INPUT a.bin WRITE elf)' "WRITE takes bin, ihex, srec, vmem, coe, mif,"
refused 'tabulatrix_add_image(img OUTPUT x.uf2 INPUT a.bin)' "WRITE uf2 needs FAMILY"
refused 'tabulatrix_add_image(img OUTPUT x.hex INPUT a.bin WORD 32)' "WORD is for WRITE vmem, coe and mif"
refused 'tabulatrix_add_array(app INPUT a.bin NAME A FORM object WORD 32)' "WORD takes FORM asm or braces"
refused 'tabulatrix_add_image(img OUTPUT x.hex INPUT a.bin FORMAT bin@zz)' "not bin@zz"
refused 'tabulatrix_add_array(app INPUT a.bin NAME A FORM asm STATIC)' "STATIC takes FORM literal or braces"
refused 'tabulatrix_add_array(app INPUT a.bin NAME A FORM object STATIC)' "STATIC takes FORM literal or braces; an object"
refused 'tabulatrix_add_array(app INPUT a.bin NAME A FORM object TYPE uint16_t)' "FORM object defines bytes"
refused 'tabulatrix_add_array(app INPUT a.bin NAME A FORM asm LITERAL)' "LITERAL is FORM literal"
refused 'tabulatrix_add_array(app INPUT a.bin NAME A MERGE a.bin)' "MERGE takes <format>[@<address>],<file>"
refused 'tabulatrix_add_array(app INPUT a.bin NAME A FILL 0)' "FILL is for record files"
refused 'tabulatrix_add_array(app INPUT a.bin NAME main)' "NAME main is the program's entry"
refused $'tabulatrix_add_array(app INPUT a.bin NAME A)\ntabulatrix_add_array(app INPUT a.bin NAME A_length)' \
  "NAME A_length meets A's A_length"
refused $'tabulatrix_add_array(app INPUT a.bin NAME B_crc)\ntabulatrix_add_array(app INPUT a.bin NAME B)' \
  "NAME B meets B_crc's B_crc"
refused 'tabulatrix_add_array(app INPUT "a;b.bin" NAME A)' "INPUT a;b.bin holds a ';'"
refused 'tabulatrix_add_image(img OUTPUT x.hex INPUT "a;b.bin")' "a;b.bin holds a ';'"
# Names CMake would read as its own: a file called off, a name holding
# @VAR@ and */ (in the header's comment), kept as they are; a build folder
# holding '#' is refused in one line.
mkdir -p "$dir/names/st*"
printf '\001\002\003' > "$dir/names/off"
printf '\004\005' > "$dir/names/st*/at@CMAKE_C_COMPILER@x.bin"
cat > "$dir/names/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(Names C)
find_package(Tabulatrix CONFIG REQUIRED)
add_executable(names main.c)
tabulatrix_add_array(names INPUT off NAME Off)
tabulatrix_add_array(names INPUT "st*/at@CMAKE_C_COMPILER@x.bin" NAME At)
CMAKE
printf '#include "Off.h"\n#include "At.h"\nint main(void) { return (int)(Off_length * 10 + At_length); }\n' > "$dir/names/main.c"
cmake -S "$dir/names" -B "$dir/names/build" "${generator[@]}" -DTabulatrix_DIR="$package_dir" > /dev/null
cmake --build "$dir/names/build" > /dev/null || { echo "inputs named off and st*/at@...@x.bin did not build" >&2; exit 1; }
status=0
"$dir/names/build/names" || status=$?
[ "$status" = 32 ] || { echo "the arrays of off and st*/...: lengths $status, not 3 and 2" >&2; exit 1; }
grep -qF 'st* /at@CMAKE_C_COMPILER@x.bin' "$(find "$dir/names/build" -name At.h)" ||
  { echo "the header's comment changed the name: $(head -1 "$(find "$dir/names/build" -name At.h)")" >&2; exit 1; }
grep -qF -- '-file:'"$dir/names/st*/at@CMAKE_C_COMPILER@x.bin" "$(find "$dir/names/build" -name At.options)" ||
  { echo "the options file changed the name" >&2; exit 1; }
if out=$(cmake -S "$dir/names" -B "$dir/names/b#1" "${generator[@]}" -DTabulatrix_DIR="$package_dir" 2>&1); then
  echo "a build folder holding '#' configured" >&2; exit 1
fi
[ "$(grep -c 'CMake Error' <<<"$out")" = 1 ] && tr -s '\n ' ' ' <<<"$out" | grep -q "holds a '#'" ||
  { echo "a build folder holding '#': $out" >&2; exit 1; }

# Two sibling directories each with an array in the assembler form, and a
# call from a function of the project's own, where no language can be
# enabled: the brace list there.
mkdir -p "$dir/sib/a" "$dir/sib/b"
printf '\001\002' > "$dir/sib/data.bin"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(Sib C)\nfind_package(Tabulatrix CONFIG REQUIRED)\nadd_subdirectory(a)\nadd_subdirectory(b)\nfunction(embed t n)\n  tabulatrix_add_array(${t} INPUT ${CMAKE_SOURCE_DIR}/data.bin NAME ${n} ${ARGN})\nendfunction()\nadd_executable(app_f main.c)\nembed(app_f Tab)\nadd_executable(app_o main.c)\nembed(app_o Tab FORM object)\n' \
  > "$dir/sib/CMakeLists.txt"
for sub in a b; do
  printf 'add_executable(app_%s ../main.c)\ntabulatrix_add_array(app_%s INPUT ${CMAKE_SOURCE_DIR}/data.bin NAME Tab)\n' $sub $sub \
    > "$dir/sib/$sub/CMakeLists.txt"
done
printf '#include "Tab.h"\nint main(void) { return Tab[0] + Tab[1] == 3 && Tab_length == 2 ? 0 : 1; }\n' > "$dir/sib/main.c"
cmake -S "$dir/sib" -B "$dir/sib-build" "${generator[@]}" -DTabulatrix_DIR="$package_dir" > /dev/null
cmake --build "$dir/sib-build" > /dev/null
for app in a/app_a b/app_b app_f app_o; do "$dir/sib-build/$app" || { echo "$app read other bytes" >&2; exit 1; }; done
[ -f "$dir/sib-build/a/tabulatrix/app_a/Tab.s" ] && [ -f "$dir/sib-build/tabulatrix/app_f/Tab.c" ] &&
  [ -f "$dir/sib-build/tabulatrix/app_o/Tab.o" ] ||
  { echo "the sibling directories or the function call took another form" >&2; exit 1; }

# The array made in a subdirectory for a target the parent directory
# defined, in both forms that need no language of their own; and, in a
# project of C and C++, the object form's unit compiled as the target's C++
# with its C++-only options under -Werror.
mkdir -p "$dir/parent/sub"
printf '\001\002' > "$dir/parent/data.bin"
cat > "$dir/parent/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(Parent C CXX)
find_package(Tabulatrix CONFIG REQUIRED)
add_executable(app_obj main.c)
add_executable(app_braces main.c)
add_executable(app_cxx main.cpp)
target_compile_options(app_cxx PRIVATE -Werror -fno-rtti -Wold-style-cast -std=c++20)
add_subdirectory(sub)
tabulatrix_add_array(app_cxx INPUT data.bin NAME Tab FORM object)
CMAKE
printf 'tabulatrix_add_array(app_obj INPUT ../data.bin NAME Tab FORM object)\ntabulatrix_add_array(app_braces INPUT ../data.bin NAME Tab FORM braces)\n' \
  > "$dir/parent/sub/CMakeLists.txt"
printf '#include "Tab.h"\nint main(void) { return Tab[0] + Tab[1] == 3 && Tab_length == 2 ? 0 : 1; }\n' > "$dir/parent/main.c"
cp "$dir/parent/main.c" "$dir/parent/main.cpp"
for gen in Ninja "Unix Makefiles"; do
  command -v ninja > /dev/null || [ "$gen" != Ninja ] || continue
  rm -rf "$dir/parent-build"
  cmake -S "$dir/parent" -B "$dir/parent-build" -G "$gen" -DTabulatrix_DIR="$package_dir" > /dev/null
  if ! log=$(cmake --build "$dir/parent-build" 2>&1); then echo "a target of the parent directory, $gen: $log" >&2; exit 1; fi
  for app in app_obj app_braces app_cxx; do "$dir/parent-build/$app" || { echo "$app ($gen) read other bytes" >&2; exit 1; }; done
done

# FORM literal where C is not enabled: refused, naming FORM asm.
mkdir "$dir/cxx-literal"
printf '\001' > "$dir/cxx-literal/a.bin"
printf 'cmake_minimum_required(VERSION 3.20)\nproject(L CXX)\nfind_package(Tabulatrix CONFIG REQUIRED)\nadd_library(l STATIC)\ntabulatrix_add_array(l INPUT a.bin NAME A FORM literal)\n' \
  > "$dir/cxx-literal/CMakeLists.txt"
if out=$(cmake -S "$dir/cxx-literal" -B "$dir/cxx-literal/build" "${generator[@]}" -DTabulatrix_DIR="$package_dir" 2>&1); then
  echo "FORM literal configured in a C++ project" >&2; exit 1
fi
grep -q "take FORM asm" <<<"$out" || { echo "FORM literal in C++: $out" >&2; exit 1; }

# A hard-float Cortex-M4 program whose CPU flags are set for C alone, in
# its toolchain file: the array's object is assembled with them and the
# program links without a warning.
if command -v arm-none-eabi-gcc > /dev/null; then
  mkdir "$dir/m4"
  cp "$root/examples/boot.mhx" "$dir/m4/boot.mhx"
  cat > "$dir/m4/toolchain.cmake" <<'CMAKE'
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(CMAKE_C_COMPILER arm-none-eabi-gcc)
set(CMAKE_C_FLAGS_INIT "-mcpu=cortex-m4 -mthumb -mfloat-abi=hard -mfpu=fpv4-sp-d16")
# The toolchain's own start files carry no stack note: the stack is said
# to be not executable, so that only a warning of ours would remain.
set(CMAKE_EXE_LINKER_FLAGS_INIT "--specs=nosys.specs -Wl,-z,noexecstack -Wl,--fatal-warnings")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
# As cross toolchain files are: packages only from the target's root. The
# program is a host tool; Tabulatrix_DIR names its package.
set(CMAKE_FIND_ROOT_PATH /usr/lib/arm-none-eabi)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
CMAKE
  # The other way the README gives: the host's prefixes searched past the
  # target's root; without it the package is not found.
  mkdir "$dir/m4-find"
  printf 'cmake_minimum_required(VERSION 3.20)\nproject(Find C)\nfind_package(Tabulatrix CONFIG REQUIRED ${HOW})\n' \
    > "$dir/m4-find/CMakeLists.txt"
  if cmake -S "$dir/m4-find" -B "$dir/m4-find/a" -DCMAKE_TOOLCHAIN_FILE="$dir/m4/toolchain.cmake" \
      -DCMAKE_PREFIX_PATH="$package_dir" > /dev/null 2>&1; then
    echo "the cross build found the package within the target's root" >&2; exit 1
  fi
  cmake -S "$dir/m4-find" -B "$dir/m4-find/b" -DCMAKE_TOOLCHAIN_FILE="$dir/m4/toolchain.cmake" \
    -DCMAKE_PREFIX_PATH="$package_dir" -DHOW=NO_CMAKE_FIND_ROOT_PATH > /dev/null ||
    { echo "NO_CMAKE_FIND_ROOT_PATH did not find the package in a cross build" >&2; exit 1; }
  cat > "$dir/m4/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(M4 C)
find_package(Tabulatrix CONFIG REQUIRED)
add_executable(m4 main.c)
tabulatrix_add_array(m4 INPUT boot.mhx NAME Boot)
CMAKE
  cat > "$dir/m4/main.c" <<'C'
#include "Boot.h"
volatile float scale = 1.5f;
int main(void) {
  unsigned long sum = 0;
  for (unsigned long i = 0; i < Boot_length; ++i) sum += Boot[i];
  return (int)(sum * scale) + (int)Boot_address;
}
C
  cmake -S "$dir/m4" -B "$dir/m4-build" "${generator[@]}" -DTabulatrix_DIR="$package_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$dir/m4/toolchain.cmake" > /dev/null
  if ! log=$(cmake --build "$dir/m4-build" 2>&1); then echo "the Cortex-M4 program: $log" >&2; exit 1; fi
  attributes=$(arm-none-eabi-readelf -A "$(find "$dir/m4-build" -name 'Boot.s.o*' | head -1)")
  grep -q 'Tag_CPU_arch: v7E-M' <<<"$attributes" && grep -q 'Tag_FP_arch: VFPv4-D16' <<<"$attributes" ||
    { echo "the array's object was not assembled with the C flags: $attributes" >&2; exit 1; }
  # The object form: its flags those of the compiler's own objects for the
  # program, and the program links without a warning.
  sed -i 's/NAME Boot)/NAME Boot FORM object)/' "$dir/m4/CMakeLists.txt"
  cmake -S "$dir/m4" -B "$dir/m4-obj" "${generator[@]}" -DTabulatrix_DIR="$package_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$dir/m4/toolchain.cmake" > /dev/null
  if ! log=$(cmake --build "$dir/m4-obj" 2>&1); then echo "the Cortex-M4 program, FORM object: $log" >&2; exit 1; fi
  flags=$(arm-none-eabi-readelf -h "$(find "$dir/m4-obj/tabulatrix/m4" \( -name Boot.o -o -name Boot.obj \) | head -1)" | grep Flags)
  [ "$flags" = "$(arm-none-eabi-readelf -h "$(find "$dir/m4-obj" -name 'main.c.o*' | head -1)" | grep Flags)" ] ||
    { echo "FORM object for the Cortex-M4: $flags" >&2; exit 1; }
fi
# An rv32imac program built by clang and ld.lld from a toolchain file, FORM
# object: the array's object carries the program's RISC-V flags (ld.lld
# refuses objects whose float ABIs differ) and links without a warning.
if command -v clang > /dev/null && command -v ld.lld > /dev/null; then
  mkdir "$dir/rv"
  cp "$root/examples/boot.mhx" "$dir/rv/boot.mhx"
  cat > "$dir/rv/toolchain.cmake" <<'CMAKE'
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR riscv32)
set(CMAKE_C_COMPILER clang)
set(CMAKE_C_COMPILER_TARGET riscv32-unknown-elf)
set(CMAKE_C_FLAGS_INIT "-march=rv32imac -mabi=ilp32 -ffreestanding")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-nostdlib -fuse-ld=lld -Wl,-e,main -Wl,--fatal-warnings")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
CMAKE
  printf 'cmake_minimum_required(VERSION 3.20)\nproject(Rv C)\nfind_package(Tabulatrix CONFIG REQUIRED)\nadd_executable(rv main.c)\ntabulatrix_add_array(rv INPUT boot.mhx NAME Boot FORM object)\n' \
    > "$dir/rv/CMakeLists.txt"
  printf '#include "Boot.h"\nint main(void) {\n  unsigned long sum = 0;\n  for (unsigned long i = 0; i < Boot_length; ++i) sum += Boot[i];\n  return (int)sum + (int)Boot_address;\n}\n' \
    > "$dir/rv/main.c"
  cmake -S "$dir/rv" -B "$dir/rv-build" "${generator[@]}" -DTabulatrix_DIR="$package_dir" \
    -DCMAKE_TOOLCHAIN_FILE="$dir/rv/toolchain.cmake" > /dev/null
  if ! log=$(cmake --build "$dir/rv-build" 2>&1); then echo "the rv32imac program, FORM object: $log" >&2; exit 1; fi
  flags=$(readelf -h "$(find "$dir/rv-build/tabulatrix/rv" \( -name Boot.o -o -name Boot.obj \) | head -1)" | grep Flags)
  [ "$flags" = "$(readelf -h "$dir/rv-build/rv" | grep Flags)" ] || { echo "FORM object for rv32imac: $flags" >&2; exit 1; }
fi
# Words and image steps: a word array in each C form that takes words, a
# header written in through the record commands (PUT, PAD) and the memory
# files by the output's name.
mkdir -p "$dir/words"
printf '\001\002\003\004\005\006\007\010\011' > "$dir/words/nine.bin"
cat > "$dir/words/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.20)
project(Words C)
find_package(Tabulatrix CONFIG REQUIRED)
add_executable(words main.c)
tabulatrix_add_array(words INPUT nine.bin NAME W WORD 32)
tabulatrix_add_array(words INPUT nine.bin NAME B WORD 16,be FORM braces)
tabulatrix_add_array(words INPUT nine.bin NAME H PUT u8=0x7F@9 PUT length@12 PAD 4)
tabulatrix_add_image(vmem OUTPUT nine.vmem INPUT nine.bin WORD 32,be)
tabulatrix_add_image(mif OUTPUT nine.x WRITE mif INPUT nine.bin SWAP 2 PAD 2 WORD 16)
CMAKE
cat > "$dir/words/main.c" <<'C'
#include "W.h"
#include "B.h"
#include "H.h"
int main(void) {
  if (W_length != 3 || W[0] != 0x04030201u || W[2] != 0xFFFFFF09u) return 1;
  if (B_length != 5 || B[0] != 0x0102 || B[4] != 0x09FF) return 2;
  /* nine bytes, 0x7F at 9, the padding, then the length 12 at 12 */
  if (H_length != 16 || H[9] != 0x7F || H[11] != 0xFF || H[12] != 12 || H_address != 0) return 3;
  return 0;
}
C
cmake -S "$dir/words" -B "$dir/words/build" "${generator[@]}" -DTabulatrix_DIR="$package_dir" > /dev/null
if ! log=$(cmake --build "$dir/words/build" 2>&1); then echo "the words project: $log" >&2; exit 1; fi
"$dir/words/build/words" || { echo "the words project's values: status $?" >&2; exit 1; }
[ "$(tr -d '\r' < "$dir/words/build/nine.vmem")" = $'@00000000\n01020304 05060708 09FFFFFF' ] ||
  { echo "nine.vmem: $(cat "$dir/words/build/nine.vmem")" >&2; exit 1; }
grep -q "^4 : 09FF;" "$dir/words/build/nine.x" ||
  { echo "nine.x as mif, swapped: $(cat "$dir/words/build/nine.x")" >&2; exit 1; }
echo "example project: bytes right, nothing done twice, rebuilt on change of the input and of an option, each FORM;"
echo "C++ alone from a subdirectory; a hard-float Cortex-M4 program; images and checksums; FORM object in each, and for rv32imac"

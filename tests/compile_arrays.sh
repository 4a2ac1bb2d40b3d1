#!/usr/bin/env bash
# Compiles the C text of the declaration switches with gcc and clang, as
# C99 and C2x with -Wall -Wextra -pedantic -Werror, links it with a program
# that checks every byte and constant, and does the same from C++ through
# extern "C", as the manual page shows.
set -euo pipefail
cli=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
fail() { echo "FAIL: $*" >&2; exit 1; }
# Every byte value, '?' runs that would be trigraphs, and digits after
# escapes.
python3 -c "import sys; sys.stdout.buffer.write(bytes(range(256)) + b'??=??/??(0123' + bytes(range(255, -1, -1)))" > data.bin
size=$(stat -c %s data.bin)
srec_cat data.bin -binary -offset 0x08000000 -o data.s37 -motorola -address-length=4

cat > check.c <<EOF2
#include <stdio.h>
#include <string.h>
#ifndef TYPE
#define TYPE unsigned char
#endif
#ifdef USE_STDINT
#include <stdint.h>
#endif
extern const TYPE Data[$size];
#ifdef WITH_LENGTH
extern const unsigned long Data_length;
#endif
#ifdef WITH_ADDRESS
extern const unsigned long Data_address;
#endif
int main(void) {
  unsigned char want[$size];
  FILE* f = fopen("data.bin", "rb");
  if (!f || fread(want, 1, sizeof want, f) != sizeof want) return 2;
  fclose(f);
  if (memcmp(want, Data, sizeof want) != 0) { puts("bytes differ"); return 1; }
#ifdef WITH_LENGTH
  if (Data_length != $size) { puts("length differs"); return 1; }
#endif
#ifdef WITH_ADDRESS
  if (Data_address != 0x08000000UL) { puts("address differs"); return 1; }
#endif
  return 0;
}
EOF2

compiles() {  # compiles <what> <file>: without a warning, by both compilers in both standards
  for cc in gcc clang; do
    for std in c99 c2x; do
      "$cc" -std=$std -Wall -Wextra -pedantic -Werror -c "$2" -o "${2%.c}.o" 2> err.txt ||
        fail "$1: $cc -std=$std: $(head -5 err.txt)"
    done
  done
}

run() {  # run <what> <defines for check.c> <tabulatrix-cli switches...>
  local what=$1 defines=$2
  shift 2
  "$cli" -array:Data -out:gen.c -overwrite "$@" > /dev/null || fail "$what: tabulatrix-cli failed"
  for cc in gcc clang; do
    for std in c99 c2x; do
      "$cc" -std=$std -Wall -Wextra -pedantic -Werror -c gen.c -o gen.o 2> err.txt ||
        fail "$what: $cc -std=$std: $(head -5 err.txt)"
      # shellcheck disable=SC2086
      "$cc" -std=$std $defines check.c gen.o -o check && ./check || fail "$what: $cc -std=$std: wrong data"
    done
  done
  echo "compiles without a warning and holds the bytes: $what"
}

run "-literal" "" -file:data.bin -bin2c -literal
run "-literal, a piece a line of 7 bytes" "" -file:data.bin -bin2c -literal -values:7 -spaces:0
run "-literal from records, with constants" "-DWITH_LENGTH -DWITH_ADDRESS" -file:data.s37 -input:srec -mhx2c \
  -literal -length -address
run "-align:, -section:, -type:uint8_t, -length" "-DWITH_LENGTH -DUSE_STDINT -DTYPE=uint8_t" -file:data.bin -bin2c \
  -align:64 -section:.rodata.data -type:uint8_t -length
run "-literal with all the attributes" "-DWITH_LENGTH" -file:data.bin -bin2c -literal -align:16 -length \
  -section:.rodata.data
# -static: the unit itself uses the array, and nothing warns where it does
# not use the constants.
"$cli" -file:data.bin -array:Data -out:static.c -overwrite -bin2c -literal -static -length -address -align:8 \
  > /dev/null 2>&1 && fail "-address was taken by -bin2c"
"$cli" -file:data.s37 -input:srec -array:Data -out:static.c -overwrite -mhx2c -literal -static -length -address \
  -align:8 > /dev/null
compiles "-static" static.c
echo "compiles without a warning: -static with unused constants"

# Other element types: an alignment below the type's own, signed
# character types as strings.
for switches in "-type:uint32_t -align:1" "-type:int8_t -literal" "-type:signed char -literal -static -align:2"; do
  # shellcheck disable=SC2086
  IFS=' ' read -r -a list <<<"$switches"
  if [ "${list[0]}" = "-type:signed" ]; then list=("-type:signed char" "${list[@]:2}"); fi
  "$cli" -file:data.bin -array:Data -out:other.c -overwrite -bin2c "${list[@]}" > /dev/null
  compiles "$switches" other.c
  echo "compiles without a warning: $switches"
done
# A signed character type cannot take the brace list's values above 0x7F.
if "$cli" -file:data.bin -out:other.c -overwrite -bin2c -type:int8_t 2> err.txt; then fail "-type:int8_t braces taken"; fi
grep -q "use -literal" err.txt || fail "-type:int8_t braces: $(cat err.txt)"

# From C++: the file compiled as C, the array declared extern "C".
"$cli" -file:data.bin -array:Data -out:gen.c -overwrite -bin2c -literal > /dev/null
gcc -std=c99 -c gen.c -o gen.o
cat > use.cpp <<EOF2
#include <cstdio>
extern "C" const unsigned char Data[$size];
int main() { return Data[65] == 65 && Data[256] == '?' ? 0 : 1; }
EOF2
g++ -Wall -Wextra -pedantic -Werror use.cpp gen.o -o use && ./use || fail "C++ through extern \"C\""
echo "C++ uses it through extern \"C\""

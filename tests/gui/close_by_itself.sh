#!/usr/bin/env bash
# The window program, started from a build script with -close, converts and
# ends by itself; with a bad number it stays open with its error box; after a
# failure line it closes with status 1.
set -euo pipefail
prog=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
printf '\000\001\002' > a.bin
export QT_QPA_PLATFORM=offscreen
timeout 60 "$prog" -file:a.bin -out:a.c -bin2c -close
printf '          const unsigned char My_Array[3] =\r\n          {\r\n          0x00, 0x01, 0x02\r\n          };\r\n\r\n' > want.c
cmp a.c want.c
status=0
timeout 5 "$prog" -file:a.bin -out:b.c -values:abc -bin2c -close || status=$?
if [ "$status" -ne 124 ]; then
  echo "with a bad number the window should stay open, but it ended with status $status" >&2
  exit 1
fi
[ ! -e b.c ]
# A failure line still closes the window, with status 1, and stores nothing.
status=0
timeout 60 "$prog" -file:missing.bin -out:c.c -bin2c -close || status=$?
if [ "$status" -ne 1 ]; then
  echo "a failed load with -close should end with status 1, not $status" >&2
  exit 1
fi
[ ! -e c.c ]
# The toolkit's own options are switches like any other: -style is a wrong
# parameter (help, nothing converted, the window stays open), and it does
# not take the next argument with it.
status=0
timeout 5 "$prog" -style -file:a.bin -out:q.c -bin2c -close || status=$?
if [ "$status" -ne 124 ]; then
  echo "-style should have been a wrong parameter, but the program ended with status $status" >&2
  exit 1
fi
[ ! -e q.c ]
# Empty arguments are no arguments.
timeout 60 "$prog" "" -file:a.bin "" -out:e.c -bin2c -close ""
cmp e.c want.c

# What the scripts that build for each target share, sourced with the
# program as $1: `cli`, a scratch folder `dir` to work in (removed at exit),
# `fail`, all 256 byte values in all.bin and their CRC-32 in `crc`. A script
# that starts Wine sets `wineserver`: Wine's server writes its prefix as it
# exits, so it is ended, and waited for, before the prefix goes.
cli=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
dir=$(mktemp -d)
wineserver=""
cleanup() {
  if [ -n "$wineserver" ] && [ -d "$dir/wine" ]; then
    WINEPREFIX="$dir/wine" "$wineserver" -k 2> /dev/null || true
    WINEPREFIX="$dir/wine" "$wineserver" -w 2> /dev/null || true
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
cd "$dir"
fail() { echo "FAIL: $*" >&2; exit 1; }
python3 -c "import sys; sys.stdout.buffer.write(bytes(range(256)))" > all.bin
crc=$(python3 -c "import zlib; print(zlib.crc32(bytes(range(256))))")

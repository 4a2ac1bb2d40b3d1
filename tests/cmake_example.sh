#!/usr/bin/env bash
# Builds examples/cmake-project with the built tabulatrix-cli, checks the
# compiled array's bytes, then changes the input and checks the rebuild.
set -euo pipefail
cli=$1
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp -r "$root/examples/cmake-project" "$dir/project"
cp "$root/examples/boot.mhx" "$dir/boot.mhx"
cmake -S "$dir/project" -B "$dir/build" -DTABULATRIX_CLI="$cli" >/dev/null
cmake --build "$dir/build" >/dev/null
want="A54DCA182530BB1D6D132CDED6237B2ED91E3F721FCB1971174494D6493C9D5C3460BE31201E69FEFFFFFFFFFFFFFFFF55AA0001"
got=$("$dir/build/show_boot")
[ "$got" = "$want" ] || { echo "compiled bytes: $got, expected $want" >&2; exit 1; }
# A changed input makes a new array on the next build.
sleep 1
printf 'S1050000C0DE00\r\n' > "$dir/boot.mhx"
cmake --build "$dir/build" >/dev/null
got=$("$dir/build/show_boot")
[ "$got" = "C0DE" ] || { echo "after the change: $got, expected C0DE" >&2; exit 1; }
echo "example project: bytes right, rebuilt on change"

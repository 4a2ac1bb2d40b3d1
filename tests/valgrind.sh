#!/usr/bin/env bash
# tabulatrix-cli under Valgrind's memcheck over a few conversions and
# failures: any memory error or leak fails.
set -euo pipefail
cli=$1
data=$(cd "$(dirname "$0")/data" && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
head -c 5000 /dev/urandom > in.bin
runs=(
  "-file:in.bin -out:a.c -bin2c"
  "-file:in.bin -out:a.c -bin2pas -spaces:2 -values:7"
  "-file:$data/worked_example.mhx -mhx2pas"
  "-file:$data/s2_crlf.mhx -out:b.bin -mhx2bin -overwrite"
  "-file:$data/cut_field.mhx -mhx2c -values:abc"
  "-file:missing.bin -bin2c"
  "-x -bin2c"
  "-h"
)
failed=0
for args in "${runs[@]}"; do
  # shellcheck disable=SC2086
  if valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect \
      --errors-for-leak-kinds=definite,indirect "$cli" $args >/dev/null 2>valgrind.log; then
    :
  elif [ $? -eq 99 ]; then
    echo "memcheck found errors: tabulatrix-cli $args"
    cat valgrind.log
    failed=1
  fi
done
[ $failed -eq 0 ] && echo "memcheck: ${#runs[@]} runs clean"
exit $failed

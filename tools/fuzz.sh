#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for FUZZ_SECONDS (default 60)
# from its seed corpus in fuzz/corpus. Fails on any finding; the input that
# found it is left in build-fuzz/ (add it to the corpus once fixed).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
cmake --preset fuzz -DTABULATRIX_WERROR=ON >/dev/null
cmake --build build-fuzz --target fuzz_IntParse fuzz_MhxLoader fuzz_Generators fuzz_Switches fuzz_SrecReader \
  fuzz_IhexReader fuzz_RecordWriters fuzz_Objects fuzz_Words fuzz_Formats switch_dictionary
build-fuzz/fuzz/switch_dictionary > build-fuzz/switches.dict
status=0
for pair in IntParse:intparse MhxLoader:mhx Generators:generators Switches:switches SrecReader:srec \
  IhexReader:ihex RecordWriters:writers Objects:objects Words:words Formats:formats; do
  target=${pair%%:*}
  seeds=fuzz/corpus/${pair#*:}
  work=$(mktemp -d)
  dict=()
  [ "$target" = Switches ] && dict=(-dict=build-fuzz/switches.dict)
  echo "== fuzz_$target for ${seconds}s"
  if ! build-fuzz/fuzz/fuzz_$target "${dict[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix=build-fuzz/"$target"- "$work" "$seeds" 2>build-fuzz/"$target".log; then
    tail -n 60 build-fuzz/"$target".log
    status=1
  else
    grep -E 'stat::number_of_executed_units|Done' build-fuzz/"$target".log | tail -n 2
  fi
  rm -rf "$work"
done
exit $status

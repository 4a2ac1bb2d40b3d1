#!/usr/bin/env bash
# Sets up, builds and then either runs the bundled example or the whole test
# suite. Installs what is missing with apt-get (as root, or through sudo).
#
#   bash tools/quickstart.sh run    convert examples/boot.mhx and show the result
#   bash tools/quickstart.sh test   everything: release build and tests (Valgrind,
#                                   the CMake example), the same under AddressSanitizer
#                                   and UndefinedBehaviorSanitizer, the benchmark's
#                                   output checks, the fuzz targets (FUZZ_SECONDS each,
#                                   default 60), the Debian package and the windows step;
#                                   every stage runs (one whose build failed is skipped),
#                                   and a table of them ends the run
#   bash tools/quickstart.sh windows  tabulatrix-cli.exe cross-built with MinGW-w64, its
#                                   core and CLI tests run under Wine, and its ZIP
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev zlib1g-dev fonts-liberation2)
# What the test suite needs beyond the build.
TEST_PACKAGES=(python3 srecord binutils time valgrind strace clang libclang-rt-14-dev dpkg-dev file desktop-file-utils man-db
  lintian binutils-arm-none-eabi binutils-aarch64-linux-gnu binutils-riscv64-linux-gnu binutils-avr gcc-arm-none-eabi
  libnewlib-arm-none-eabi llvm lld binutils-mingw-w64-i686 iverilog fp-compiler)
# The Windows build: the cross compiler, Wine to run its tests, GoogleTest's
# sources to build it with that compiler.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 libz-mingw-w64-dev wine64 googletest)
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}

log() { printf '\n== %s\n' "$*"; }

ensure_packages() {
  local missing=() p
  for p in "${PACKAGES[@]}" "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# configure PRESET [cmake options...]: the builds are CMakePresets.json's.
configure() {
  local preset=$1
  shift
  cmake --preset "$preset" "$@" >/dev/null
}

# build PRESET [cmake options...]: configure, then build everything.
build() {
  configure "$@"
  cmake --build --preset "$1" --parallel "$JOBS"
}

# CI's builds: a warning is an error there.
STRICT=(-DTABULATRIX_WERROR=ON)

# A run that finds no tests fails: a build configured without them must not
# pass for a tested one.
run_tests() {
  local dir=$1 status=0
  QT_QPA_PLATFORM=offscreen ctest --test-dir "$dir" --output-on-failure --no-tests=error \
    --parallel "$JOBS" --timeout 600 | tee "$dir/ctest.log" || status=$?
  log "$dir: $(grep -E 'tests passed|tests failed' "$dir/ctest.log" | tail -1)"
  return "$status"
}

# The stages of `test`: each runs even when an earlier one failed, unless a
# stage it needs did not pass; the table at the end lists them all.
STAGE_NAMES=()
STAGE_RESULTS=()
declare -A STAGE_PASSED=()

# stage NAME "NEEDED,STAGES" COMMAND...: runs COMMAND in a subshell of its
# own with -e in force (an `if` around it would switch -e off).
stage() {
  local name=$1 need status
  local -a needs=()
  IFS=, read -r -a needs <<<"$2"
  shift 2
  for need in "${needs[@]}"; do
    if [ -z "${STAGE_PASSED[$need]:-}" ]; then
      log "$name: skipped ($need did not pass)"
      STAGE_NAMES+=("$name")
      STAGE_RESULTS+=("skipped: $need did not pass")
      return 0
    fi
  done
  log "$name"
  local started=$SECONDS
  set +e
  (set -e; "$@")
  status=$?
  set -e
  STAGE_NAMES+=("$name")
  if [ "$status" -eq 0 ]; then
    STAGE_PASSED[$name]=1
    STAGE_RESULTS+=("passed in $((SECONDS - started)) s")
  else
    STAGE_RESULTS+=("FAILED (status $status) after $((SECONDS - started)) s")
  fi
}

# The table of the stages; fails when any stage failed or was skipped.
stage_table() {
  local i status=0
  log "stages"
  for i in "${!STAGE_NAMES[@]}"; do
    printf '%-24s %s\n' "${STAGE_NAMES[$i]}" "${STAGE_RESULTS[$i]}"
    [ -n "${STAGE_PASSED[${STAGE_NAMES[$i]}]:-}" ] || status=1
  done
  return "$status"
}

# Sanitizer reports end the test that made them.
sanitizer_tests() {
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_tests build-sanitize
}

# Wine runs in a prefix of the build's own, made once, before the tests
# start Wine in parallel.
wine_prefix() {
  export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=d"
  # Wine spells file names in the locale's character set: without a UTF-8
  # one (a machine with no LANG at all) the tests' names beyond ASCII
  # cannot be made.
  export LC_ALL=C.UTF-8
  [ -d "$WINEPREFIX" ] || /usr/lib/wine/wine64 wineboot --init >/dev/null 2>&1
}

# The CLI and its tests run under Wine.
windows_tests() {
  wine_prefix
  run_tests build-windows
  # One CTest test is one program's cases: say how many ran and which
  # were skipped.
  log "cases under Wine: $(grep -E '^\[  PASSED  \]' build-windows/Testing/Temporary/LastTest.log | tr -s ' \n' ' ')" \
    "$(grep -E '^\[  SKIPPED \] [A-Za-z].*ms\)$' build-windows/Testing/Temporary/LastTest.log | sed 's/^\[  SKIPPED \]/skipped:/; s/ ([0-9]* ms)$//' | tr '\n' ' ')"
}

windows_package() {
  # A package of an earlier version left in the build would be taken too.
  rm -f build-windows/tabulatrix-*-windows-x86_64.zip
  (cd build-windows && cpack -G ZIP >/dev/null)
  local zip
  zip=$(ls build-windows/tabulatrix-*-windows-x86_64.zip)
  python3 - "$zip" <<'PY'
import sys, zipfile
names = [n.split("/", 1)[-1] for n in zipfile.ZipFile(sys.argv[1]).namelist()]
missing = {"tabulatrix-cli.exe", "README.md"} - set(names)
sys.exit(f"missing from the package: {sorted(missing)}" if missing else 0)
PY
  log "$zip: $(python3 -c 'import sys, zipfile; print(", ".join(zipfile.ZipFile(sys.argv[1]).namelist()))' "$zip")"
}

# Cross-builds the CLI and its tests for Windows with MinGW-w64 and runs them
# under Wine.
windows_stages() {
  stage "windows build" "" build windows "${STRICT[@]}"
  stage "windows tests" "windows build" windows_tests
  stage "windows package" "windows build" windows_package
}

case "${1:-}" in
  run)
    ensure_packages
    # The same configuration as `test`, so either may come first; only the
    # two programs are built here.
    configure release
    cmake --build --preset release --parallel "$JOBS" --target tabulatrix-cli tabulatrix
    log "tabulatrix-cli -file:examples/boot.mhx -array:Boot -spaces:2 -mhx2c"
    build/cli/tabulatrix-cli -file:examples/boot.mhx -array:Boot -spaces:2 -mhx2c
    if [ -x build/gui/tabulatrix ] && [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      log "opening the window with the same conversion"
      build/gui/tabulatrix -file:examples/boot.mhx -array:Boot -spaces:2 -mhx2c
    fi
    ;;
  test)
    ensure_packages "${TEST_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
    # Tests on whatever an earlier configuration left in the cache.
    stage "release build" "" build release "${STRICT[@]}"
    stage "release tests" "release build" run_tests build
    stage "sanitizer build" "" build sanitize "${STRICT[@]}"
    stage "sanitizer tests" "sanitizer build" sanitizer_tests
    stage "benchmark checks" "release build" python3 bench/compare.py --quick --cli build/cli/tabulatrix-cli
    stage "fuzz targets" "" bash tools/fuzz.sh
    stage "Debian package" "release build" bash tools/check-package.sh build
    stage "system headers" "" bash tools/check-seam.sh
    windows_stages
    stage_table
    ;;
  windows)
    ensure_packages "${WINDOWS_PACKAGES[@]}"
    windows_stages
    stage_table
    ;;
  *)
    echo "usage: bash tools/quickstart.sh run|test|windows" >&2
    exit 2
    ;;
esac

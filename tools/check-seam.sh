#!/usr/bin/env bash
# Everything the programs need from the system goes through core/platform.
# Fails when a system header is included anywhere else, except in the tests
# that exist for one system only.
set -euo pipefail
cd "$(dirname "$0")/.."
found=$(grep -rnE '#[[:space:]]*include[[:space:]]*[<"](unistd\.h|fcntl\.h|sys/|windows\.h|Windows\.h|io\.h|direct\.h|signal\.h|dirent\.h|pwd\.h|grp\.h)' \
  core cli gui tests bench fuzz \
  | grep -vE '^(core/platform/|tests/posix/|tests/windows/|tests/support/Process(Posix|Win32)\.cpp:)' || true)
if [ -n "$found" ]; then
  echo "system headers outside core/platform:" >&2
  echo "$found" >&2
  exit 1
fi
echo "system headers: only in core/platform and the tests of one system"

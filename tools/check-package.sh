#!/usr/bin/env bash
# Builds the Debian package from a release build, checks its contents and
# dependencies, installs it with apt-get, runs both installed programs and
# removes the package again.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rm -f "$build"/tabulatrix_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tabulatrix_*.deb)
echo "== $deb"
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/tabulatrix ./usr/bin/tabulatrix-cli ./usr/share/applications/tabulatrix.desktop \
    ./usr/share/icons/hicolor/scalable/apps/tabulatrix.svg ./usr/share/icons/hicolor/48x48/apps/tabulatrix.png \
    ./usr/share/icons/hicolor/256x256/apps/tabulatrix.png ./usr/share/man/man1/tabulatrix-cli.1.gz \
    ./usr/share/man/man1/tabulatrix.1.gz ./usr/share/doc/tabulatrix/copyright ./usr/share/doc/tabulatrix/changelog.gz \
    ./usr/share/cmake/Tabulatrix/TabulatrixConfig.cmake ./usr/share/cmake/Tabulatrix/TabulatrixConfigVersion.cmake; do
  grep -q " $path\$" <<<"$contents" || { echo "missing from the package: $path" >&2; exit 1; }
done
# Debian's own checks: no error and no warning.
lintian --allow-root --fail-on error,warning "$deb"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for lib in libqt6widgets6 libqt6gui6 libqt6core6 libc6 libstdc++6 fonts-liberation2; do
  grep -q "$lib" <<<"$depends" || { echo "dependency missing: $lib" >&2; exit 1; }
done
desktop-file-validate packaging/tabulatrix.desktop
export DEBIAN_FRONTEND=noninteractive
apt-get install -y -qq "./$deb" >/dev/null
trap 'apt-get remove -y -qq tabulatrix >/dev/null' EXIT
/usr/bin/tabulatrix-cli -h | head -n 1
man -w tabulatrix-cli
man -w tabulatrix
dir=$(mktemp -d)
printf '\001\002' > "$dir/a.bin"
(cd "$dir" && QT_QPA_PLATFORM=offscreen timeout 60 /usr/bin/tabulatrix -file:a.bin -out:a.c -bin2c -close)
grep -q 'My_Array\[2\]' "$dir/a.c"
rm -rf "$dir"
# The CMake package: the example project built against the installed
# package, then against the package unpacked somewhere else.
bash tests/cmake_example.sh /usr/share/cmake/Tabulatrix
unpacked=$(mktemp -d)
dpkg-deb -x "$deb" "$unpacked/somewhere"
bash tests/cmake_example.sh "$unpacked/somewhere/usr/share/cmake/Tabulatrix"
rm -rf "$unpacked"
echo "package: lintian, contents, dependencies, desktop entry, installed programs, manual page and CMake package all right"

#!/usr/bin/env bash
# Builds the Debian package dist/sbfmanager_VERSION_ARCH.deb from a Release
# build with Debian's hardening flags, then has lintian check it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh lintian

build=build/package
# Debian's own compiler and linker flags: fortified, stack-protected,
# read-only relocations bound at start-up.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(dpkg-buildflags --export=sh)"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja "${launcher[@]}" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_CXX_FLAGS="$CPPFLAGS $CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" \
  -DSBF_BUILD_UI=ON -DSBF_BUILD_TOOLS=ON -DSBF_BUILD_AUDIO=ON \
  -DSBF_BUILD_TESTS=OFF -DSBF_BUILD_BENCH=OFF -DSBF_BUILD_FUZZ=OFF -DSBF_SANITIZE=
cmake --build "$build" --parallel 2

rm -rf "$build/cpack"
cpack --config "$build/CPackConfig.cmake" -B "$build/cpack"
mkdir -p dist
for deb in "$build"/cpack/*.deb; do
  mv -f "$deb" dist/
  package="dist/$(basename "$deb")"
  echo "Wrote $package"
  # Errors fail the script; warnings and notes are shown for the record.
  lintian --fail-on error --info "$package"
done

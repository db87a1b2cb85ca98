#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal build,
# the AddressSanitizer + UndefinedBehaviorSanitizer build (with bounded fuzzing
# runs) and the ThreadSanitizer build of the playback tests.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# A compiler cache, keyed on paths relative to the checkout, lets a fresh clone
# reuse what an earlier build of the same sources compiled.
if command -v ccache >/dev/null; then
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$PWD}" CCACHE_NOHASHDIR=true
fi

for preset in default sanitize tsan; do
  echo "=== ${preset}"
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset"
done

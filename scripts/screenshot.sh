#!/usr/bin/env bash
# Saves docs/screenshot.png and docs/screenshot@2x.png (a high-DPI screen,
# QT_SCALE_FACTOR=2): the editor with a small archive open, shown under Xvfb
# (or offscreen when xvfb-run is missing). Builds what it needs first.
# Usage: scripts/screenshot.sh [BUILD_DIR]   (default: build/default)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/default}
if [[ ! -f "$build/CMakeCache.txt" ]]; then
  cmake --preset default
  build=build/default
fi
cmake --build "$build" --target ui_screenshot
shot="$build/tests/ui/ui_screenshot"
mkdir -p docs

export SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}"
take() { # scale, output
  if command -v xvfb-run >/dev/null; then
    QT_SCALE_FACTOR=$1 QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 2048x1536x24" \
      "$shot" "$2"
  else
    QT_SCALE_FACTOR=$1 QT_QPA_PLATFORM=offscreen "$shot" "$2"
  fi
  echo "Saved $2"
}
take 1 docs/screenshot.png
take 2 docs/screenshot@2x.png

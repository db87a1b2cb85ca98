#!/usr/bin/env bash
# Saves docs/screenshot.png: the editor with a small archive open, shown under
# Xvfb (or offscreen when xvfb-run is missing). Builds what it needs first.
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
if command -v xvfb-run >/dev/null; then
  QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1024x768x24" \
    "$shot" docs/screenshot.png
else
  QT_QPA_PLATFORM=offscreen "$shot" docs/screenshot.png
fi
echo "Saved docs/screenshot.png"

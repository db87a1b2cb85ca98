#!/usr/bin/env bash
# Installs, with apt-get, the Debian 12 packages that building, testing and
# running the editor need, skipping those already installed. Arguments name
# further packages a caller needs (scripts/package-deb.sh: lintian).
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev lld
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev
  pulseaudio pulseaudio-utils
  pkg-config libsndfile1-dev libsoxr-dev libebur128-dev sox time
  libssl-dev libsqlite3-dev sqlite3 libfftw3-dev
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev
  qt6-tools-dev qt6-l10n-tools qt6-translations-l10n
  fonts-dejavu-core
  dpkg-dev help2man desktop-file-utils appstream shared-mime-info bash-completion
  xvfb openbox xdotool x11-utils
  ccache locales
)
packages+=("$@")

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

# The tests write files for programs under a German and a French locale,
# whose decimal comma must never reach those files.
missing_locales=()
for name in de_DE fr_FR; do
  locale -a 2>/dev/null | grep -qix "${name}.utf-\?8" || missing_locales+=("$name")
done

if ((${#missing[@]} == 0 && ${#missing_locales[@]} == 0)); then
  exit 0
fi
if ((EUID != 0)); then
  ((${#missing[@]} == 0)) || echo "Missing packages: ${missing[*]}" >&2
  ((${#missing_locales[@]} == 0)) || echo "Missing locales: ${missing_locales[*]/%/.UTF-8}" >&2
  echo "Run this script as root (or install them with apt-get and localedef)." >&2
  exit 1
fi
if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
for name in "${missing_locales[@]}"; do
  echo "Generating the locale ${name}.UTF-8"
  localedef -i "$name" -c -f UTF-8 "${name}.UTF-8"
done

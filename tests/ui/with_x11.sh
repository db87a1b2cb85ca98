#!/usr/bin/env bash
# Runs a command under a private Xvfb server with openbox managing its
# windows: focus, activation, popups and placement only show under a real X
# server and a window manager. Exits 77 (skipped) when Xvfb or openbox is
# missing; otherwise with the command's status.
# Usage: with_x11.sh COMMAND [ARGUMENTS...]
set -uo pipefail
(($# > 0)) || { echo "usage: with_x11.sh COMMAND [ARGUMENTS...]" >&2; exit 2; }

for tool in Xvfb openbox xprop; do
  if ! command -v "$tool" > /dev/null; then
    echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT

# Xvfb picks a free display itself and writes its number to the pipe, so
# tests started in parallel never race for one.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" > "$work/xvfb.log" 2>&1 &
pids+=($!)
number=$(timeout 20 head -n 1 "$work/display")
if [[ -z $number ]]; then
  echo "Xvfb did not start:"
  cat "$work/xvfb.log"
  exit 1
fi
export DISPLAY=:$number

openbox --sm-disable > "$work/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && break
  sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id"; then
  echo "openbox did not start:"
  cat "$work/openbox.log"
  exit 1
fi

export QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER WAYLAND_DISPLAY
"$@" &
child=$!
pids+=("$child")
wait "$child"

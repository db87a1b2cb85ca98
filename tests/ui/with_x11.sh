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
# tests started in parallel never race for one. Under heavy load a server
# that just took a display now and then refuses its first clients (a
# neighbour's server shutting down can still hold the name); a fresh server
# on another display is the cure, so each start is tried a few times.
start_x() {
  local attempt=$1
  rm -f "$work/display"
  mkfifo "$work/display"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3> "$work/display" > "$work/xvfb-$attempt.log" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  number=$(timeout 20 head -n 1 "$work/display")
  [[ -n $number ]] || return 1
  export DISPLAY=:$number
  for _ in $(seq 100); do
    xprop -root > /dev/null 2>&1 && break
    sleep 0.1
  done
  xprop -root > /dev/null 2>&1 || return 1

  openbox --sm-disable > "$work/openbox-$attempt.log" 2>&1 &
  openbox_pid=$!
  pids+=("$openbox_pid")
  for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2> /dev/null | grep -q "window id" && return 0
    kill -0 "$openbox_pid" 2> /dev/null || return 1
    sleep 0.1
  done
  return 1
}

started=false
for attempt in 1 2 3; do
  if start_x "$attempt"; then
    started=true
    break
  fi
  kill "${openbox_pid:-}" "$xvfb" 2> /dev/null
  wait 2> /dev/null
  unset openbox_pid
done
if ! $started; then
  echo "Xvfb with openbox did not start after 3 attempts:"
  for log in "$work"/*.log; do
    echo "--- ${log##*/}"
    cat "$log"
  done
  exit 1
fi

export QT_QPA_PLATFORM=xcb
unset SESSION_MANAGER WAYLAND_DISPLAY
"$@" &
child=$!
pids+=("$child")
wait "$child"

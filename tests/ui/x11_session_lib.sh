# What the editor's session scripts share (sourced, not run): a scratch
# folder cleared at exit with every program they started killed, failing
# with the programs' logs, a two-sample archive and finding windows.

# Exits 77 (skipped) when one of the tools named is missing.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" > /dev/null; then
      echo "skipped: $tool is not installed (scripts/install-deps.sh installs it)"
      exit 77
    fi
  done
}

work=$(mktemp -d)
pids=()
cleanup() {
  # An editor left with unsaved edits would wait for an answer to SIGTERM.
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2> /dev/null; done
  wait 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  for log in "$work"/*.log; do [[ -s $log ]] && { echo "--- $log"; cat "$log"; }; done
  exit 1
}

# A 96-byte block of a 16-bit mono sample: 64 bytes of the byte given.
block() {
  printf '\x01\x00\x01\x00\x22\x56\x00\x00\x44\xac\x00\x00\x02\x00\x10\x00'
  printf 'data\x40\x00\x00\x00\x00\x00\x00\x00\x40\x00\x00\x00'
  head -c 64 /dev/zero | tr '\0' "$1"
}
{ block '\001'; block '\002'; } > "$work/two.sbf"

find_window() { # name pattern; prints the newest window's id
  timeout 15 xdotool search --sync --onlyvisible --name "$1" 2> /dev/null | tail -1
}
active_name() { xdotool getactivewindow getwindowname 2> /dev/null; }
wait_active() { # name pattern; waits up to 15 s
  for _ in $(seq 150); do [[ $(active_name) =~ $1 ]] && return 0; sleep 0.1; done
  return 1
}

#!/usr/bin/env bash
# A whole session by keys alone, with the real editor under a real X server
# and window manager (run by with_x11.sh): open, play, add, remove, undo,
# export and save through menu mnemonics, Tab and the list's keys, with no
# pointer at all. Skipped (77) without xdotool.
set -uo pipefail
editor=${1:?usage: keyboard_session_test.sh SBFMANAGER}

source "$(dirname "$0")/x11_session_lib.sh"
require_tools xdotool

# A 16-bit mono WAV file of 100 bytes of sound.
{
  printf 'RIFF\x88\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00\x22\x56\x00\x00\x44\xac\x00\x00\x02\x00\x10\x00'
  printf 'data\x64\x00\x00\x00'
  head -c 100 /dev/zero | tr '\0' '\003'
} > "$work/tone.wav"

# The sound goes to a file, so that Play can be heard by the test.
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.raw" SDL_DISKAUDIODELAY=1
# The editor starts from no remembered settings (a waveform pane left shown
# would add a stop to the Tab chain), and keeps its own out of the user's.
export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state

keys() { xdotool key --delay 60 "$@"; sleep 0.3; }
# Types a path into the file dialog now active and takes it.
choose() { # dialog title pattern, path
  wait_active "$1" || fail "no '$1' dialog is active: '$(active_name)'"
  keys ctrl+a
  xdotool type --delay 15 "$2"
  keys Return
}

"$editor" > "$work/editor.log" 2>&1 &
editor_pid=$!
pids+=($editor_pid)
find_window '^SBF Manager$' > /dev/null || fail "the window did not show"
wait_active '^SBF Manager$' || fail "the window is not active at start: '$(active_name)'"

# Open: File (Alt+F), Open (O).
keys alt+f o
choose '^Load SBF File$' "$work/two.sbf"
wait_active 'two\.sbf : 2 samples$' || fail "File, Open did not open the archive: '$(active_name)'"

# Play: Space on the focused row; the sound file gets the sample's bytes.
keys space
for _ in $(seq 50); do
  [[ -s $work/sound.raw ]] && [[ -n $(tr -d '\000' < "$work/sound.raw" | head -c 1) ]] && break
  sleep 0.1
done
[[ -n $(tr -d '\000' < "$work/sound.raw" 2> /dev/null | head -c 1) ]] || fail "Space played nothing"
keys Escape

# Add: Tab past Play and Stop to Add, Space presses it.
keys Tab Tab Tab space
choose '^Import RIFF WAV$' "$work/tone.wav"
wait_active 'two\.sbf : 3 samples\*$' || fail "Add by keys did not add: '$(active_name)'"

# Remove: on to the Remove button (Up, Down, Remove), Space.
keys Tab Tab Tab space
wait_active 'two\.sbf : 2 samples\*$' || fail "Remove by keys did not remove: '$(active_name)'"

# Undo: Edit (Alt+E), Undo (U).
keys alt+e u
wait_active 'two\.sbf : 3 samples\*$' || fail "Edit, Undo did not undo: '$(active_name)'"

# Back to the list (Replace, the filter box, then the list), Export the focused
# sample: Actions (Alt+A), Export (E).
keys Tab Tab Tab
keys alt+a e
choose '^Export sample to WAV$' "$work/out.wav"
wait_active 'two\.sbf : 3 samples\*$' || fail "after Export the window is not active: '$(active_name)'"
[[ $(head -c 4 "$work/out.wav" 2> /dev/null) == RIFF ]] || fail "Export wrote no WAV file"

# The About window and back by its button's mnemonic.
keys F1
wait_active '^About$' || fail "F1 showed no About window: '$(active_name)'"
keys alt+o
wait_active 'two\.sbf : 3 samples\*$' || fail "Alt+O did not close About: '$(active_name)'"

# Save As: File (Alt+F), Save As (A), under a new name.
keys alt+f a
choose '^Save SBF File$' "$work/saved.sbf"
wait_active ' : 3 samples$' || fail "File, Save As did not save: '$(active_name)'"
[[ $(stat -c %s "$work/saved.sbf" 2> /dev/null) == 352 ]] || fail "the saved archive has not the three samples"

# Exit with an edit unsaved: File (Alt+F), Exit (X) asks; Discard (Alt+D) ends
# the program and leaves the file as saved.
keys Delete
wait_active ' : 2 samples\*$' || fail "Delete did not remove: '$(active_name)'"
keys alt+f x
wait_active '^SBF Manager$' || fail "Exit with unsaved edits did not ask: '$(active_name)'"
keys alt+d
for _ in $(seq 100); do kill -0 "$editor_pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$editor_pid" 2> /dev/null && fail "Discard (Alt+D) did not end the program"
[[ $(stat -c %s "$work/saved.sbf") == 352 ]] || fail "Discard changed the saved archive"
echo "PASS"

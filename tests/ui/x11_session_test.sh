#!/usr/bin/env bash
# The real editor under a real X server with a window manager (run by
# with_x11.sh), driven by keys as a user drives it: what only a real server
# shows (which window is active, where the keys go) is checked here.
# Skipped (77) without xdotool.
set -uo pipefail
editor=${1:?usage: x11_session_test.sh SBFMANAGER}

source "$(dirname "$0")/x11_session_lib.sh"
require_tools xdotool

export SDL_AUDIODRIVER=dummy
# The editor remembers its settings here, not in the user's.
export XDG_CONFIG_HOME=$work/config
# Recovery copies stay in the scratch folder, where the steps look for them.
export XDG_STATE_HOME=$work/state


# 1. A file on the command line opens at start, in an active window.
"$editor" "$work/two.sbf" > "$work/editor1.log" 2>&1 &
editor_pid=$!
pids+=($editor_pid)
main=$(find_window 'two\.sbf : 2 samples')
[[ -n $main ]] || fail "the window did not show the file from the command line"
wait_active 'two\.sbf : 2 samples$' || fail "the main window is not active at start: '$(active_name)'"

# 2. Delete removes the focused row and marks the title.
xdotool key Delete
for _ in $(seq 30); do [[ $(xdotool getwindowname "$main") == *'samples*' ]] && break; sleep 0.1; done
[[ $(xdotool getwindowname "$main") == *'samples*' ]] || fail "Delete did not mark the title: '$(xdotool getwindowname "$main")'"

# 3. Ctrl+S writes to the file opened, asking nothing; Save As (Ctrl+Shift+S)
# over the existing file, answered Yes: the main window has the keys again.
xdotool key ctrl+s
for _ in $(seq 30); do [[ $(xdotool getwindowname "$main") == *'1 samples' ]] && break; sleep 0.1; done
[[ $(xdotool getwindowname "$main") == *'two.sbf : 1 samples' ]] || fail "Ctrl+S did not save: '$(xdotool getwindowname "$main")'"
[[ $(stat -c %s "$work/two.sbf") == 96 ]] || fail "Ctrl+S did not write the file opened"
xdotool key ctrl+shift+s
find_window '^Save SBF File$' > /dev/null || fail "Ctrl+Shift+S showed no save dialog"
wait_active '^Save SBF File$' || fail "the save dialog is not active"
xdotool key ctrl+a
xdotool type --delay 20 "$work/two.sbf"
xdotool key Return
sleep 1
xdotool key alt+y
wait_active 'two\.sbf : 1 samples$' || fail "after Save As over a file no window is active: '$(active_name)'"
[[ $(stat -c %s "$work/two.sbf") == 96 ]] || fail "the archive was not saved with one sample"

# 4. Nothing unsaved: Ctrl+Q ends the program without a question.
xdotool key ctrl+q
for _ in $(seq 50); do kill -0 "$editor_pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$editor_pid" 2> /dev/null && fail "Ctrl+Q without changes did not end the program"

# 5. Delete then Ctrl+Q asks first; Escape (Cancel) keeps the program and the edit.
{ block '\001'; block '\002'; } > "$work/two.sbf"
"$editor" "$work/two.sbf" > "$work/editor2.log" 2>&1 &
editor_pid=$!
pids+=($editor_pid)
main=$(find_window 'two\.sbf : 2 samples')
[[ -n $main ]] || fail "the window did not show the file the second time"
wait_active 'two\.sbf : 2 samples$' || fail "the main window is not active at the second start"
xdotool key Delete
sleep 0.3
xdotool key ctrl+q
# The question has no title of its own: the desktop shows the program's name.
wait_active '^SBF Manager$' || fail "Ctrl+Q with unsaved edits did not ask: active is '$(active_name)'"
xdotool key Escape
wait_active 'samples\*$' || fail "after Cancel the main window is not active: '$(active_name)'"
kill -0 "$editor_pid" 2> /dev/null || fail "Cancel ended the program"
[[ $(stat -c %s "$work/two.sbf") == 192 ]] || fail "Cancel changed the file"

# 6. The session ends (SIGTERM) with the edit unsaved: no question, exit 0
# within a second, and a recovery copy holding exactly the edited archive.
block '\002' > "$work/edited.sbf"
kill -TERM "$editor_pid"
for _ in $(seq 10); do kill -0 "$editor_pid" 2> /dev/null || break; sleep 0.1; done
kill -0 "$editor_pid" 2> /dev/null && fail "SIGTERM with unsaved edits did not end the program within a second"
wait "$editor_pid"
status=$?
[[ $status == 0 ]] || fail "SIGTERM with unsaved edits ended with status $status"
copies=("$work"/state/sbfmanager/recovery/*/archive.sbf)
[[ ${#copies[@]} == 1 && -f ${copies[0]} ]] || fail "no recovery copy after SIGTERM: ${copies[*]}"
cmp -s "${copies[0]}" "$work/edited.sbf" || fail "the recovery copy is not the edited archive"
[[ $(stat -c %s "$work/two.sbf") == 192 ]] || fail "SIGTERM changed the file"

# 7. The next start offers it over the window; Recover (the default) shows
# the edited archive, unsaved, and leaves the file as it was.
"$editor" > "$work/editor3.log" 2>&1 &
editor_pid=$!
pids+=($editor_pid)
# The empty window and the question share the title, so Return is pressed
# until the question takes it (Return in the empty list does nothing).
find_window '^SBF Manager$' > /dev/null || fail "the next start showed no window"
recovered=0
for _ in $(seq 50); do
  xdotool key Return
  sleep 0.2
  if [[ $(active_name) =~ two\.sbf\ :\ 1\ samples\*$ ]]; then recovered=1; break; fi
done
((recovered)) || fail "the next start did not offer the copy, or Recover did not show it: '$(active_name)'"
[[ $(stat -c %s "$work/two.sbf") == 192 ]] || fail "Recover changed the file"
echo "PASS"

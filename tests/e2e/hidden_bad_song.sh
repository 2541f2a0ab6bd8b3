# With Show off, a MIDI file that cannot be opened shows the error box; once
# it is answered the program ends with exit code 0, so the next start gets
# its window.  A later copy with such a file ends the same way.
source "$(dirname "$0")/lib.sh"
cd "$work/music"
mkdir -p "$XDG_CONFIG_HOME/sonabar"
printf '[Sonabar]\nSHOW=0\n' > "$XDG_CONFIG_HOME/sonabar/SONABAR.INI"
: > empty.MID

# answer_box PID: waits for the process's box, presses Enter on it and waits
# for the process to end.
answer_box() {
  local pid="$1" box
  box="$(wait_for_window "$pid")" || fail "no error box"
  press_key "$box" Return
  wait_exit "$pid"
  [ "$exit_code" = 0 ] || fail "exit code $exit_code after the box"
}

"$sonabar" empty.MID &
hidden=$!
pids+=("$hidden")
answer_box "$hidden"

# The lock went with it: this start is the first copy and shows its window.
"$sonabar" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
window="$(wait_for_window "$first")" || fail "no main window after the hidden play"

"$sonabar" empty.MID &
later=$!
pids+=("$later")
answer_box "$later"
kill -0 "$first" 2>/dev/null || { cat "$work/first.log" >&2; fail "first copy ended"; }

window="$(wait_for_window "$first")" || fail "the main window went"
press_key "$window" Escape
wait_exit "$first"
[ "$exit_code" = 0 ] || { cat "$work/first.log" >&2; fail "first copy exit code $exit_code"; }
echo "ok"

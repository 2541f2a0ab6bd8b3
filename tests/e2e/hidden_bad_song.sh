# With Show off, a MIDI file that cannot be opened (empty, garbage, a FIFO, a
# name with a double quote) shows the error box; once it is answered the
# program ends with exit code 0, so the next start gets its window.  A later
# copy with such a file ends the same way.
source "$(dirname "$0")/lib.sh"
cd "$work/music"
mkdir -p "$XDG_CONFIG_HOME/sonabar"
printf '[Sonabar]\nSHOW=0\n' > "$XDG_CONFIG_HOME/sonabar/SONABAR.INI"
: > empty.MID
printf 'MThd\0\0\0\6garbage' > garbage.RMI
mkfifo fifo.MID
: > 'say "hi".mid'

# answer_box PID WHAT: waits for the process's box, presses Enter on it and
# waits for the process to end.
answer_box() {
  local pid="$1" box
  box="$(wait_for_window "$pid")" || fail "$2: no error box"
  press_key "$box" Return
  wait_exit "$pid"
  [ "$exit_code" = 0 ] || fail "$2: exit code $exit_code after the box"
}

for song in empty.MID garbage.RMI fifo.MID 'say "hi".mid'; do
  "$sonabar" "$song" &
  hidden=$!
  pids+=("$hidden")
  answer_box "$hidden" "$song"
done

# The lock went with it: this start is the first copy and shows its window.
"$sonabar" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
window="$(wait_for_window "$first")" || fail "no main window after the hidden play"

"$sonabar" empty.MID &
later=$!
pids+=("$later")
answer_box "$later" "later copy"
kill -0 "$first" 2>/dev/null || { cat "$work/first.log" >&2; fail "first copy ended"; }

window="$(wait_for_window "$first")" || fail "the main window went"
press_key "$window" Escape
wait_exit "$first"
[ "$exit_code" = 0 ] || { cat "$work/first.log" >&2; fail "first copy exit code $exit_code"; }
echo "ok"

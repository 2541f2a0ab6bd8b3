# A second copy raises the running window and ends at once with exit code 0;
# the first copy keeps running.
source "$(dirname "$0")/lib.sh"
cd "$work/music"
"$sonabar" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
window="$(wait_for_window)" || fail "no window"
# Cover the running window, then start a second copy, which must raise it.
xdotool windowminimize "$window" 2>/dev/null || true
"$sonabar" &
second=$!
pids+=("$second")
wait_exit "$second"
[ "$exit_code" = 0 ] || fail "second copy exit code $exit_code"
kill -0 "$first" 2>/dev/null || { cat "$work/first.log"; fail "first copy ended"; }
"$sonabar" not-a-sound.txt &
third=$!
wait_exit "$third"
[ "$exit_code" = 0 ] || fail "third copy exit code $exit_code"
kill -0 "$first" 2>/dev/null || { cat "$work/first.log"; fail "first copy ended after the third"; }
xdotool key --window "$window" Escape
wait_exit "$first"
[ "$exit_code" = 0 ] || fail "first copy exit code $exit_code"
echo "ok"

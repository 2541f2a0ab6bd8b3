# A second copy raises the running window and ends at once with exit code 0;
# the first copy keeps running.
source "$(dirname "$0")/lib.sh"
cd "$work/music"
"$sonabar" >"$work/first.log" 2>&1 &
first=$!
pids+=("$first")
window="$(wait_for_window "$first")" || fail "no window"
# Take the keyboard focus away from the running window; a second copy must
# raise it and give it the focus back (here no window manager does that).
root="$(xwininfo -root | awk '/Window id/{print $4}')"
xdotool windowfocus "$root"
"$sonabar" &
second=$!
pids+=("$second")
wait_exit "$second"
[ "$exit_code" = 0 ] || fail "second copy exit code $exit_code"
kill -0 "$first" 2>/dev/null || { cat "$work/first.log"; fail "first copy ended"; }
for _ in $(seq 1 20); do
  focus="$(xdotool getwindowfocus 2>/dev/null || true)"
  [ "$focus" = "$window" ] && break
  sleep 0.1
done
[ "$focus" = "$window" ] || fail "the running window did not get the focus back ($focus, not $window)"

"$sonabar" not-a-sound.txt &
third=$!
wait_exit "$third"
[ "$exit_code" = 0 ] || fail "third copy exit code $exit_code"
kill -0 "$first" 2>/dev/null || { cat "$work/first.log"; fail "first copy ended after the third"; }
# Find the window again: the toolkit may have made its X window anew.
window="$(wait_for_window "$first")" || { cat "$work/first.log"; xwininfo -root -tree >&2; fail "the window went"; }
press_key "$window" Escape
wait_exit "$first"
[ "$exit_code" = 0 ] || { cat "$work/first.log" >&2; fail "first copy exit code $exit_code"; }
echo "ok"

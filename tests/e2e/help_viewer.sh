# One help viewer per user: a later start shows its topic in the open viewer
# and ends, also when the machine holds the open viewer still for seconds; an
# unknown context is reported in a window of the viewer's own.  At twice the
# scale the viewer still opens wholly on the screen, and Escape closes it.
source "$(dirname "$0")/lib.sh"
viewer="$(dirname "$sonabar")/sonabar-help"
QT_SCALE_FACTOR=2 "$viewer" --context 912 >"$work/viewer.log" 2>&1 &
first=$!
pids+=("$first")
window="$(wait_for_title 'Choose Recorder - Sonabar Help')" || {
  cat "$work/viewer.log" >&2
  fail "no viewer window on context 912"
}
eval "$(xdotool getwindowgeometry --shell "$window")"
screen="$(xdotool getdisplaygeometry)"
[ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "${screen% *}" ] &&
  [ $((Y + HEIGHT)) -le "${screen#* }" ] ||
  fail "the viewer at ${WIDTH}x${HEIGHT}+${X}+${Y} is not wholly on the ${screen} screen"
# The viewer's socket is the kernel's own: no toolkit networking behind it.
grep -q "/libQt6Network" "/proc/$first/maps" && fail "the viewer maps Qt Network"
# A loaded machine can hold a process still for seconds: the later start
# waits for the open viewer's answer instead of opening a second viewer.
kill -STOP "$first"
"$viewer" --context 915 Sonabar.HLP &
second=$!
pids+=("$second")
sleep 6
kill -CONT "$first"
wait_exit "$second"
[ "$exit_code" = 0 ] || fail "later start exit code $exit_code"
id="$(wait_for_title 'The Play List editor - Sonabar Help')" || fail "the open viewer did not show 915"
[ "$(xdotool getwindowpid "$id")" = "$first" ] || fail "the topic is not in the first viewer"

"$viewer" --context 42 &
third=$!
pids+=("$third")
wait_exit "$third"
[ "$exit_code" = 0 ] || fail "third start exit code $exit_code"
box="$(wait_for_title 'Sonabar Help')" || fail "no report of the unknown context"
[ "$(xdotool getwindowpid "$box")" = "$first" ] || fail "the report is not the viewer's"
kill -0 "$first" 2>/dev/null || fail "the viewer ended"
xdotool windowfocus --sync "$id" 2>/dev/null || true
press_key "$id" Escape
wait_exit "$first"
[ "$exit_code" = 0 ] || fail "Escape: viewer exit code $exit_code"
echo "ok"

# F1 in the main window opens the help viewer on the contents topic, and the
# viewer stays open after the player has closed.
source "$(dirname "$0")/lib.sh"
cd "$work/music"
"$sonabar" >"$work/sonabar.log" 2>&1 &
pid=$!
pids+=("$pid")
window="$(wait_for_window "$pid")" || fail "no window of class and caption Sonabar"
press_key "$window" F1
help_window="$(wait_for_title 'Contents - Sonabar Help')" || {
  cat "$work/sonabar.log" >&2
  fail "no help window on the contents topic"
}
viewer="$(xdotool getwindowpid "$help_window")" || fail "the help window names no process"
pids+=("$viewer")
[ "$viewer" != "$pid" ] || fail "the help window belongs to the player"
[ "$(readlink "/proc/$viewer/exe")" = "$(dirname "$(readlink -f "$sonabar")")/sonabar-help" ] ||
  fail "the help window is not the viewer's: $(readlink "/proc/$viewer/exe")"

press_key "$window" Escape
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "player exit code $exit_code"
kill -0 "$viewer" 2>/dev/null || fail "the viewer ended with the player"
xdotool search --all --pid "$viewer" --name '^Contents - Sonabar Help$' >/dev/null ||
  fail "the viewer's window went with the player"
kill "$viewer"
echo "ok"

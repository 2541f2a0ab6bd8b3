# Escape in the main window closes it: exit code 0 and the settings written.
source "$(dirname "$0")/lib.sh"
cd "$work/music"
"$sonabar" >"$work/sonabar.log" 2>&1 &
pid=$!
pids+=("$pid")
window="$(wait_for_window "$pid")" || fail "no window of class and caption Sonabar"
press_key "$window" Escape
wait_exit "$pid"
[ "$exit_code" = 0 ] || { cat "$work/sonabar.log" >&2; fail "exit code $exit_code"; }
ini="$XDG_CONFIG_HOME/sonabar/SONABAR.INI"
[ -f "$ini" ] || fail "no settings written"
grep -q '^File Filter=\*.WAV' "$ini" || fail "File Filter not written: $(cat "$ini")"
grep -q '^Playing List=0' "$ini" || fail "Playing List not written: $(cat "$ini")"
echo "ok"

# A play list built in the editor with the keyboard, saved and confirmed
# with OK is the main list's, and it is there again after a restart.
source "$(dirname "$0")/lib.sh"
cd "$work/music"
samples="$(dirname "$sonabar")/samples"
cp "$samples/CHIME16.WAV" "$work/music/b.wav"
cp "$samples/CHIME8.WAV" "$work/music/a.wav"
ini="$XDG_CONFIG_HOME/sonabar/SONABAR.INI"
list="$work/music/mine.LST"

"$sonabar" >"$work/sonabar.log" 2>&1 &
pid=$!
pids+=("$pid")
wait_for_window "$pid" >/dev/null || fail "no main window"
open_play_list_editor "$pid" || { cat "$work/sonabar.log"; fail "no editor"; }
# From the file list: Tab to Add All, then on to Save As.
keys Tab Tab Tab Return
keys Tab Tab Tab Tab Tab Tab Tab Return
wait_for_titled "$pid" '^Save File As$' >/dev/null || fail "no Save As dialog"
keys m i n e Return
wait_for_titled "$pid" "^Play List - \\[$list\\]\$" >/dev/null ||
  { xdotool search --all --pid "$pid" --name . getwindowname %@ >&2 || true; fail "the editor does not name the saved list"; }
[ "$(cat "$list")" = "$(printf '%s\r\n%s\r' "$work/music/a.wav" "$work/music/b.wav")" ] ||
  fail "list written wrong: $(od -c "$list" | head)"
# The focus is back on Save As; the next stop is OK.
keys Tab Return
wait_for_titled "$pid" '^Sonabar$' >/dev/null || {
  xdotool search --all --pid "$pid" --onlyvisible --name '' getwindowname %@ >&2 || true
  fail "the editor did not end"; }
close "$pid" || fail "cannot reach the main window"
wait_exit "$pid"
[ "$exit_code" = 0 ] || { cat "$work/sonabar.log"; fail "exit code $exit_code"; }
grep -qx 'Playing List=1' "$ini" || fail "not in play-list mode: $(cat "$ini")"
grep -qxF "Play List=$list" "$ini" || fail "list not saved in the settings: $(cat "$ini")"

# After a restart the list is loaded again: a list that could not be
# loaded would leave play-list mode.
"$sonabar" >"$work/sonabar2.log" 2>&1 &
pid=$!
pids+=("$pid")
wait_for_titled "$pid" '^Sonabar$' >/dev/null || fail "no main window after the restart"
close "$pid" || fail "cannot reach the main window after the restart"
wait_exit "$pid"
[ "$exit_code" = 0 ] || {
  cat "$work/sonabar2.log"
  xdotool search --all --pid "$pid" --onlyvisible --name '' getwindowname %@ >&2 || true
  cat "$ini" >&2
  fail "exit code $exit_code after the restart"; }
grep -qx 'Playing List=1' "$ini" || fail "the list was not loaded again: $(cat "$ini")"
grep -qxF "Play List=$list" "$ini" || fail "list lost after the restart: $(cat "$ini")"
echo "ok"

# A play list built in the editor with the keyboard, saved and confirmed
# with OK is the main list's, and it is there again after a restart.  Under a
# file-size limit that a save outgrows, the save fails and the player lives
# on; a settings file beyond the limit stays as it was.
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

# no_temporaries FOLDER: fails when a save left a temporary file there.
no_temporaries() {
  local left
  left="$(find "$1" -maxdepth 1 -name '.*.sonabar-*')"
  [ -z "$left" ] || fail "temporaries left: $left"
}
# A list of 21 KB, more than the 8 KB the player may write.
big="$work/music/big.LST"
for i in $(seq 1 300); do printf '%s/%040d.wav\r\n' "$work/music" "$i"; done > "$big"
cp "$big" "$work/big.before"
printf '[Sonabar]\nFile Filter=*.WAV\nPlaying List=1\nPlay List=%s\n' "$big" > "$ini"
(ulimit -f 8; exec "$sonabar") >"$work/sonabar3.log" 2>&1 &
pid=$!
pids+=("$pid")
main="$(wait_for_titled "$pid" '^Sonabar$')" || fail "no main window under the limit"
open_play_list_editor "$pid" "^Play List - \\[$big\\]\$" || fail "no editor on the big list"
# Add All, then Tab to Save (enabled by the addition) and press it: the box
# that says why it failed.
keys Tab Tab Tab Return Tab Tab Tab Tab Tab Tab Tab Return
# The box has the main window's caption; it is the other window so named.
box=
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || { wait_exit "$pid"; fail "the save ended the player: exit code $exit_code"; }
  focus="$(xdotool getwindowfocus 2>/dev/null || true)"
  if [ -n "$focus" ] && [ "$focus" != "$main" ] &&
     [ "$(xdotool getwindowname "$focus" 2>/dev/null)" = Sonabar ]; then box="$focus"; break; fi
  sleep 0.1
done
[ -n "$box" ] || { cat "$work/sonabar3.log"; fail "no box for the failed save"; }
keys Return
wait_for_titled "$pid" "^Play List - \\[$big\\]\$" >/dev/null || fail "the editor is gone after the failed save"
keys Escape
close "$pid" || fail "cannot reach the main window after the failed save"
wait_exit "$pid"
[ "$exit_code" = 0 ] || { cat "$work/sonabar3.log"; fail "exit code $exit_code after the failed save"; }
cmp -s "$big" "$work/big.before" || fail "the list was changed by the failed save"
no_temporaries "$work/music"
grep -qx 'Playing List=1' "$ini" || fail "settings not written after the failed save: $(cat "$ini")"

# The settings file itself beyond the limit: the writes at the close fail
# and leave it whole.
{ printf '[Sonabar]\nFile Filter=*.WAV\n'; printf '; %09000d\n' 0; } > "$ini"
cp "$ini" "$work/ini.before"
(ulimit -f 8; exec "$sonabar") >"$work/sonabar4.log" 2>&1 &
pid=$!
pids+=("$pid")
close "$pid" || fail "no main window with the big settings file"
wait_exit "$pid"
[ "$exit_code" = 0 ] || { cat "$work/sonabar4.log"; fail "exit code $exit_code with the big settings file"; }
cmp -s "$ini" "$work/ini.before" || fail "the big settings file was changed"
no_temporaries "$XDG_CONFIG_HOME/sonabar"
echo "ok"

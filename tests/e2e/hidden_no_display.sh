# A hidden start-up play (Show off, a file named) needs no display: it
# connects to none while it plays, and with no display at all it still plays,
# writes the text of a box it cannot show to standard error, and ends with
# exit code 0.
source "$(dirname "$0")/lib.sh"
cd "$work/music"
samples="$(dirname "$sonabar")/samples"
[ -f "$samples/CHIME16.WAV" ] || fail "no sample sounds in $samples"
cp "$samples/CHIME16.WAV" .
printf 'MThd\0\0\0\6garbage' > garbage.MID
mkdir -p "$XDG_CONFIG_HOME/sonabar"
printf '[Sonabar]\nSHOW=0\n' > "$XDG_CONFIG_HOME/sonabar/SONABAR.INI"

# With a display: while the sound plays (its module is loaded), the process
# has not loaded the toolkit's X platform.
"$sonabar" "$work/music/CHIME16.WAV" 2>"$work/stderr" &
pid=$!
pids+=("$pid")
playing=
for _ in $(seq 1 300); do
  if grep -q "sonabar_wave.so" "/proc/$pid/maps" 2>/dev/null; then playing=1; break; fi
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.01
done
[ -n "$playing" ] || fail "the hidden play never loaded its Wave module"
grep -q "libQt6XcbQpa" "/proc/$pid/maps" && fail "a hidden play connected to the display"
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "hidden Wave play: exit code $exit_code"

# No display at all.
env -u DISPLAY -u WAYLAND_DISPLAY "$sonabar" "$work/music/CHIME16.WAV" 2>"$work/stderr" &
pid=$!
pids+=("$pid")
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "hidden Wave play without a display: exit code $exit_code"
[ ! -s "$work/stderr" ] || fail "hidden Wave play without a display said: $(cat "$work/stderr")"

env -u DISPLAY -u WAYLAND_DISPLAY "$sonabar" "$work/music/garbage.MID" 2>"$work/stderr" &
pid=$!
pids+=("$pid")
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "bad song without a display: exit code $exit_code"
grep -q "^Sonabar: This file is not a MIDI song" "$work/stderr" ||
  fail "the error box's text is not on standard error: $(cat "$work/stderr")"
echo "ok"

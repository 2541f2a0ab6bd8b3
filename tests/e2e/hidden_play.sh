# With Show off, a file on the command line plays without any window and the
# program ends with exit code 0 once the sound is over.
source "$(dirname "$0")/lib.sh"
cd "$work/music"
samples="$(dirname "$sonabar")/samples"
[ -f "$samples/CHIME16.WAV" ] || fail "no sample sounds in $samples"
mkdir -p "$XDG_CONFIG_HOME/sonabar"
printf '[Sonabar]\nSHOW=0\n' > "$XDG_CONFIG_HOME/sonabar/SONABAR.INI"
"$sonabar" "$samples/CHIME16.WAV" &
pid=$!
pids+=("$pid")
# While it plays, it shows nothing.
for _ in $(seq 1 300); do
  kill -0 "$pid" 2>/dev/null || break
  if xdotool search --all --pid "$pid" --class --name '^Sonabar$' >/dev/null 2>&1; then
    fail "a window was shown"
  fi
  sleep 0.1
done
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "exit code $exit_code"
# Nothing is written by a run that never had a window.
grep -q 'File Filter' "$XDG_CONFIG_HOME/sonabar/SONABAR.INI" && fail "settings written"
echo "ok"

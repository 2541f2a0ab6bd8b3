# SIGTERM and SIGHUP (a logout, a service stop) end the program the way
# closing its window does: settings written, exit code 0; also once a sound
# has played.  A copy without a window just ends, with exit code 0.
source "$(dirname "$0")/lib.sh"
cd "$work/music"
samples="$(dirname "$sonabar")/samples"
ini="$XDG_CONFIG_HOME/sonabar/SONABAR.INI"
mkdir -p "$XDG_CONFIG_HOME/sonabar"

# end_by SIGNAL ARGUMENTS...: starts a copy with a window, sends the signal
# and judges how it ended.
end_by() {
  local sig="$1"
  shift
  printf '[Sonabar]\nFile Filter=*.MID\n' > "$ini"
  "$sonabar" "$@" >"$work/sonabar.log" 2>&1 &
  local pid=$!
  pids+=("$pid")
  wait_for_window "$pid" >/dev/null || fail "no window"
  kill -"$sig" "$pid"
  wait_exit "$pid"
  [ "$exit_code" = 0 ] || { cat "$work/sonabar.log" >&2; fail "SIG$sig: exit code $exit_code"; }
  grep -q '^Playing List=0' "$ini" || fail "SIG$sig: settings not written: $(cat "$ini")"
  grep -q '^File Filter=\*.MID' "$ini" || fail "SIG$sig: File Filter lost: $(cat "$ini")"
}

end_by TERM
end_by HUP
# The start-up sound has started the sound output before the signal.
end_by TERM "$samples/CHIME8.WAV"

# No window: the copy sits in its error box until the signal ends it.
printf '[Sonabar]\nSHOW=0\n' > "$ini"
: > empty.MID
"$sonabar" empty.MID &
hidden=$!
pids+=("$hidden")
wait_for_window "$hidden" >/dev/null || fail "no error box"
kill -TERM "$hidden"
wait_exit "$hidden"
[ "$exit_code" = 0 ] || fail "windowless copy: exit code $exit_code"
grep -q 'File Filter' "$ini" && fail "a windowless copy wrote settings"
echo "ok"

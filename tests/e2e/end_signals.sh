# SIGTERM, SIGHUP and SIGINT (a logout, a service stop, Ctrl+C in the
# terminal) end the program the way closing its window does: settings
# written, exit code 0; also once a sound has played.  One the parent set to
# be ignored stays ignored.  A copy without a window just ends, with exit code
# 0.
source "$(dirname "$0")/lib.sh"
cd "$work/music"
samples="$(dirname "$sonabar")/samples"
ini="$XDG_CONFIG_HOME/sonabar/SONABAR.INI"
mkdir -p "$XDG_CONFIG_HOME/sonabar"

# end_by SIGNAL ARGUMENTS...: starts a copy with a window, sends the signal
# and judges how it ended.  The copy starts as from a terminal: a job this
# script puts in the background would begin with SIGINT ignored.
end_by() {
  local sig="$1"
  shift
  printf '[Sonabar]\nFile Filter=*.MID\n' > "$ini"
  env --default-signal=INT "$sonabar" "$@" >"$work/sonabar.log" 2>&1 &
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
end_by INT
# The start-up sound has started the sound output before the signal.
end_by TERM "$samples/CHIME8.WAV"
end_by INT "$samples/CHIME8.WAV"

# ignored PID SIGNAL: whether the process ignores the signal.
ignored() {
  local mask number
  mask="$(sed -n 's/^SigIgn:\s*//p' "/proc/$1/status")"
  number="$(kill -l "$2")"
  (( (16#$mask >> (number - 1)) & 1 ))
}
# A background job of this script, nohup'ed: SIGINT and SIGHUP stay ignored
# once the window is up, and SIGTERM still closes it the way the user does.
printf '[Sonabar]\nFile Filter=*.MID\n' > "$ini"
nohup "$sonabar" >"$work/sonabar.log" 2>&1 &
pid=$!
pids+=("$pid")
wait_for_window "$pid" >/dev/null || fail "no window"
ignored "$pid" INT || fail "SIGINT ignored by the parent is caught"
ignored "$pid" HUP || fail "SIGHUP ignored by nohup is caught"
ignored "$pid" TERM && fail "SIGTERM is ignored"
kill -TERM "$pid"
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "ignored signals: exit code $exit_code"
grep -q '^Playing List=0' "$ini" || fail "ignored signals: settings not written: $(cat "$ini")"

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

# Without a session bus (DISPLAY set, DBUS_SESSION_BUS_ADDRESS unset, no bus
# in the runtime folder) neither the player, with its window or without, nor
# the help viewer starts one: no dbus-launch runs, and nothing of theirs stays
# once they have ended.
source "$(dirname "$0")/lib.sh"
[ -z "${DBUS_SESSION_BUS_ADDRESS+set}" ] || fail "a session bus address is set"
[ ! -e "$XDG_RUNTIME_DIR/bus" ] || fail "a bus in the runtime folder"

# D-Bus looks for dbus-launch in its own folder first, then on PATH: where
# the real one is missing this stand-in tells that a bus would have started.
mkdir -p "$work/bin"
cat >"$work/bin/dbus-launch" <<STANDIN
#!/bin/sh
echo "\$*" >>"$work/launched"
exit 1
STANDIN
chmod +x "$work/bin/dbus-launch"
export PATH="$work/bin:$PATH"

# left_behind: the processes other than this script and the X server that
# carry this test's runtime folder, as "PID NAME" lines.  Builtins only, so
# that the look itself starts nothing.
left_behind() {
  local dir entry name
  for dir in /proc/[0-9]*; do
    local p="${dir#/proc/}"
    [ "$p" = "$$" ] || [ "$p" = "$BASHPID" ] || [ "$p" = "$xvfb_pid" ] && continue
    local -a environment=()
    mapfile -d "" environment 2>/dev/null <"$dir/environ" || continue
    for entry in "${environment[@]}"; do
      if [ "$entry" = "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" ]; then
        read -r name 2>/dev/null <"$dir/comm" || name='?'
        echo "$p $name"
        break
      fi
    done
  done
}
[ -z "$(left_behind)" ] || fail "processes before the start: $(left_behind)"

cd "$work/music"
"$sonabar" >"$work/sonabar.log" 2>&1 &
pid=$!
pids+=("$pid")
window="$(wait_for_window "$pid")" || { cat "$work/sonabar.log" >&2; fail "no player window"; }
press_key "$window" Escape
wait_exit "$pid"
[ "$exit_code" = 0 ] || { cat "$work/sonabar.log" >&2; fail "player exit code $exit_code"; }

# A start that shows no window: it plays its file, and ends.
samples="$(dirname "$sonabar")/samples"
[ -f "$samples/CHIME16.WAV" ] || fail "no sample sounds in $samples"
printf '[Sonabar]\nSHOW=0\n' >"$XDG_CONFIG_HOME/sonabar/SONABAR.INI"
"$sonabar" "$samples/CHIME16.WAV" >"$work/hidden.log" 2>&1 &
pid=$!
pids+=("$pid")
wait_exit "$pid"
[ "$exit_code" = 0 ] || { cat "$work/hidden.log" >&2; fail "hidden start exit code $exit_code"; }

viewer="$(dirname "$sonabar")/sonabar-help"
"$viewer" --contents >"$work/viewer.log" 2>&1 &
viewer_pid=$!
pids+=("$viewer_pid")
wait_for_title 'Contents - Sonabar Help' >/dev/null || {
  cat "$work/viewer.log" >&2
  fail "no viewer window"
}
kill "$viewer_pid"
wait_exit "$viewer_pid"

[ ! -e "$work/launched" ] || fail "dbus-launch was started: $(cat "$work/launched")"
left="$(left_behind)"
[ -z "$left" ] || fail "left behind: $left"
echo "ok"

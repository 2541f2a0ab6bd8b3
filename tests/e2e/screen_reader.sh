# What a screen reader hears, over AT-SPI on a bus of the test's own (under
# dbus-run-session, never the desktop's): each list is known by its label,
# and only the control that has the keyboard focus says it has it.
own_session_bus=1
source "$(dirname "$0")/lib.sh"
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/atspi.log" 2>&1 &
pids+=($!)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
cd "$work/music"
samples="$(dirname "$sonabar")/samples"
cp "$samples/CHIME8.WAV" "$work/music/a.wav"
cp "$samples/CHIME16.WAV" "$work/music/b.wav"

# hear QUESTION: the player's answer.
hear() { accessible "$1" 2>>"$work/hear.log" || true; }
# hears QUESTION PATTERN: waits until a line of the answer matches PATTERN.
hears() {
  for _ in $(seq 1 300); do
    hear "$1" | grep -qx "$2" && return 0
    sleep 0.1
  done
  return 1
}

"$sonabar" >"$work/sonabar.log" 2>&1 &
pid=$!
pids+=("$pid")
wait_for_window "$pid" >/dev/null || fail "no main window"
hears lists "$work/music/\\*\\.WAV" ||
  { tail -n 20 "$work/hear.log" "$work/atspi.log" "$work/sonabar.log"; fail "the main list is not named by the directory line: $(hear lists)"; }

open_play_list_editor "$pid" || { cat "$work/sonabar.log"; fail "no editor"; }
for name in "Files to Choose From" "Play List"; do
  hears lists "$name" || fail "no list named \"$name\": $(hear lists)"
done
# The file list has the focus: an entry chosen with the keyboard has it.
keys Down
hears focused 'list item: .*' || fail "no entry has the focus: $(hear focused)"
# On to the button after it: it alone has the focus now.
keys Tab
hears focused 'push button: Change Directory\.\.\.' || fail "the button has no focus: $(hear focused)"
[ "$(hear focused)" = "push button: Change Directory..." ] ||
  fail "more than the button says it has the focus: $(hear focused)"

keys Escape
close "$pid" || fail "cannot reach the main window"
wait_exit "$pid"
[ "$exit_code" = 0 ] || { cat "$work/sonabar.log"; fail "exit code $exit_code"; }
echo "ok"

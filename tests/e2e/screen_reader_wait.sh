# A screen reader's question while a Wave Auto Play plays a long sound is
# answered in the sound, as the answer itself shows (the status window counts
# the first of two files); Ctrl+Break still ends the sound, and the loop goes
# on to the next file.
own_session_bus=1
source "$(dirname "$0")/lib.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

# Wave files of silence: a of ten minutes, which only Ctrl+Break ends within
# the test's time; b of a quarter of a second.
cd "$work/music"
silent_wave "$work/music/a.wav" 4800000
silent_wave "$work/music/b.wav" 2000

"$sonabar" >"$work/sonabar.log" 2>&1 &
pid=$!
pids+=("$pid")
main="$(wait_for_window "$pid")" || { cat "$work/sonabar.log" >&2; fail "no window"; }
press_key "$main" alt+a
status="$(wait_for_title STATUS)" || fail "no status window"

# Asked again only while the window is still being filled in (its lines are
# written just before the sound starts).
for _ in $(seq 1 100); do
  answer="$(accessible labels STATUS)" || fail "no answer: $answer"
  printf '%s\n' "$answer" | grep -q ' of 2 Files$' && break
done
printf '%s\n' "$answer" | grep -qx '1 of 2 Files' || fail "not answered in the first sound: $answer"
printf '%s\n' "$answer" | grep -qx 'a.wav' || fail "not answered in the first sound: $answer"

press_key "$status" ctrl+Pause
# Only once both files are over does the loop hide its window.
for _ in $(seq 1 300); do
  xdotool search --all --onlyvisible --name '^STATUS$' >/dev/null 2>&1 || break
  sleep 0.1
done
! xdotool search --all --onlyvisible --name '^STATUS$' >/dev/null 2>&1 ||
  fail "the loop did not end: Ctrl+Break did not end the first sound"
kill -TERM "$pid"
wait_exit "$pid"
[ "$exit_code" = 0 ] || { cat "$work/sonabar.log" >&2; fail "exit code $exit_code"; }
echo "ok"

# The help speaks the locale's language: F1 in a German player opens the
# German help in a German viewer, and the viewer alone picks the help of the
# first language the locale asks for that has one, English where none has.
source "$(dirname "$0")/lib.sh"
build="$(cd "$(dirname "$sonabar")" && pwd)"
viewer_binary="$build/sonabar-help"
export LOCPATH="$build/locales"
unset LANGUAGE LC_MESSAGES LANG

# until_gone PID: waits for a process that is not this shell's child to end.
until_gone() {
  for _ in $(seq 1 100); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "process $1 did not end"
}

cd "$work/music"
LC_ALL=de_DE.UTF-8 "$sonabar" >"$work/sonabar.log" 2>&1 &
pid=$!
pids+=("$pid")
window="$(wait_for_window "$pid")" || { cat "$work/sonabar.log" >&2; fail "no main window"; }
press_key "$window" F1
help_window="$(wait_for_title 'Inhalt - Sonabar-Hilfe')" || {
  cat "$work/sonabar.log" >&2
  fail "F1 in German showed no German help contents"
}
viewer="$(xdotool getwindowpid "$help_window")" || fail "the help window names no process"
pids+=("$viewer")
press_key "$window" Escape
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "player exit code $exit_code"
kill "$viewer"
until_gone "$viewer"

# LC_ALL|LANGUAGE|the caption of context 915
cases=(
  "de_DE.UTF-8||Der Wiedergabelisten-Editor - Sonabar-Hilfe"
  "en_US.UTF-8|pt_BR:de|Der Wiedergabelisten-Editor - Sonabar-Hilfe"
  "en_US.UTF-8||The Play List editor - Sonabar Help"
  "en_US.UTF-8|pt_BR|The Play List editor - Sonabar Help"
  "C|de|The Play List editor - Sonabar Help"
)
for case in "${cases[@]}"; do
  IFS='|' read -r locale languages title <<<"$case"
  if [ -n "$languages" ]; then
    LC_ALL="$locale" LANGUAGE="$languages" "$viewer_binary" --context 915 >"$work/viewer.log" 2>&1 &
  else
    LC_ALL="$locale" "$viewer_binary" --context 915 >"$work/viewer.log" 2>&1 &
  fi
  viewer=$!
  pids+=("$viewer")
  id="$(wait_for_title "$title")" || { cat "$work/viewer.log" >&2; fail "$case: no window \"$title\""; }
  [ "$(xdotool getwindowpid "$id")" = "$viewer" ] || fail "$case: the window is another viewer's"
  kill "$viewer"
  wait_exit "$viewer"
done
echo "ok"

# Shared by the end-to-end scripts: a private X server, private settings and
# runtime folders, and waiting for windows and processes with a deadline.
set -euo pipefail
# A test that sets own_session_bus=1 before it sources this file runs again
# under dbus-run-session, on a session bus of its own.
if [ "${own_session_bus:-}" = 1 ] && [ "${SONABAR_PRIVATE_BUS:-}" != 1 ]; then
  SONABAR_PRIVATE_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
sonabar="$1"
work="$(mktemp -d)"
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$work/music"
chmod 700 "$XDG_RUNTIME_DIR"
unset QT_QPA_PLATFORM XDG_CURRENT_DESKTOP WAYLAND_DISPLAY
# Never the desktop's session bus: only a test's own is kept.
[ "${SONABAR_PRIVATE_BUS:-}" = 1 ] || unset DBUS_SESSION_BUS_ADDRESS
export SDL_AUDIODRIVER=dummy
# The program speaks English unless a test gives it a language, whatever the
# caller's.
export LANG=C.UTF-8
unset LC_ALL LC_MESSAGES LANGUAGE
# The player loads its window side as a module, so the toolkit's thread-local
# data lives in glibc's dynamic TLS blocks, and the leak checker of a sanitizer
# build crashes walking those (a fault of its runtime with this glibc).  Leave
# TLS out of its roots: that can only add leak reports, never hide one.
[ -z "${LSAN_OPTIONS+x}" ] || export LSAN_OPTIONS="$LSAN_OPTIONS:use_tls=0"

exec 3<> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -noreset -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
pids=()
cleanup() {
  # A process a test holds still (SIGSTOP) takes the signal once let go.
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null && kill -CONT "$p" 2>/dev/null || true; done
  kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
export DISPLAY=":$(head -n1 "$work/display")"
echo "display $DISPLAY" >&2

fail() { echo "FAIL: $*" >&2; exit 1; }
[ "${SONABAR_PRIVATE_BUS:-}" != 1 ] || [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] ||
  fail "dbus-run-session gave no session bus"

# silent_wave FILE BYTES: a Wave file of silence, 8 kHz 8-bit mono, so BYTES
# is its length in eighths of a millisecond.
silent_wave() {
  local bytes="$2"
  {
    printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '
    le32 16; le16 1; le16 1; le32 8000; le32 8000; le16 1; le16 8
    printf 'data'; le32 "$bytes"
    head -c "$bytes" /dev/zero | tr '\0' '\200'
  } >"$1"
}
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16 & 65535)); }

# press_key WINDOW KEY: sends the key's press to the window.  Only the press:
# a key that closes the window leaves nothing for a release to go to, and
# xdotool's complaint about a window that is gone says nothing about the
# program.  The tests judge the program by its exit code, files and windows.
# When the window has the focus, xdotool presses the key on the X server
# itself: the key is let go there again, or held it would repeat into the
# next window.
press_key() {
  xdotool keydown --window "$1" "$2" 2>/dev/null || true
  xdotool keyup "$2" 2>/dev/null || true
}

# wait_for_window PID: prints the id of the shown top-level window of class
# and caption Sonabar that the process PID made.  Only a shown one: the main
# window exists unmapped while a box of its start-up is up, and a key sent
# there is refused for the box.
wait_for_window() {
  local pid="$1"
  for _ in $(seq 1 300); do
    local id
    id="$(xdotool search --all --onlyvisible --pid "$pid" --class --name '^Sonabar$' 2>/dev/null | head -n1 || true)"
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# wait_exit PID: waits (in this shell, the process's parent) for the process
# to end and sets exit_code.
wait_exit() {
  local pid="$1"
  exit_code=timeout
  for _ in $(seq 1 300); do
    if ! kill -0 "$pid" 2>/dev/null; then
      exit_code=0
      wait "$pid" || exit_code=$?
      return 0
    fi
    sleep 0.1
  done
}

# wait_for_title TITLE: prints the id of a shown top-level window whose title
# is exactly TITLE, whichever process made it.
wait_for_title() {
  local title="$1"
  for _ in $(seq 1 300); do
    local id
    id="$(xdotool search --all --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1 || true)"
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.1
  done
  return 1
}

# wait_for_titled PID REGEX: the id of a window of the process whose title
# matches, once it has the keyboard focus.
wait_for_titled() {
  local pid="$1" title="$2"
  for _ in $(seq 1 300); do
    local id
    id="$(xdotool search --all --pid "$pid" --name "$title" 2>/dev/null | head -n1 || true)"
    if [ -n "$id" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

keys() { xdotool key --delay 50 "$@" || true; }
# close PID: Escape, typed once the main window has the keyboard focus.
close() {
  local pid="$1"
  wait_for_titled "$pid" '^Sonabar$' >/dev/null || return 1
  xdotool key Escape || true
}

# open_play_list_editor PID: the menu "Audio Type" (the second in the bar)
# with the mouse, then its item "Play List..." by its letter once the menu is
# open; returns once the editor (its title matching TITLE, by default that of
# an editor with no list) has the keyboard focus.
open_play_list_editor() {
  local pid="$1" title="${2:-^Play List\$}" main
  main="$(wait_for_titled "$pid" '^Sonabar$')" || return 1
  xdotool mousemove --window "$main" 90 10 click 1 || true
  for _ in $(seq 1 100); do
    [ "$(xdotool search --all --pid "$pid" --onlyvisible --name '' 2>/dev/null | wc -l)" -gt 1 ] && break
    sleep 0.1
  done
  keys p
  wait_for_titled "$pid" "$title" >/dev/null
}

# accessible QUESTION...: what a screen reader hears of the player
# (accessible.py), asked with the system's Python, which has the AT-SPI
# bindings.
e2e_folder="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
accessible() { /usr/bin/python3 "$e2e_folder/accessible.py" "$@"; }

# The sound libraries load with the device that needs them, not at start: an
# idle window maps none of them (nor the toolkit's network library, which the
# one-copy socket does without, nor an image plugin: the icons decode as
# PNG without asking the plugins), a Wave file maps only the output and Wave
# ones.  The window side loads only for a windowed run or a box: a hidden
# play and a later copy playing its file map no toolkit library.  Without
# its device modules the program still runs: a song gives the MCI error in a
# box, a Wave file plays nothing, and both end with exit code 0; without the
# window side's module a start with a window says so and fails.  A module cut
# short, or a FIFO in its place, is a missing one.
source "$(dirname "$0")/lib.sh"
cd "$work/music"
samples="$(dirname "$sonabar")/samples"
[ -f "$samples/CHIME16.WAV" ] || fail "no sample sounds in $samples"
mkdir -p "$XDG_CONFIG_HOME/sonabar"
ini="$XDG_CONFIG_HOME/sonabar/SONABAR.INI"

# mapped PID PATTERN: true when the process maps a library matching PATTERN.
mapped() { grep -qE "/lib($2)[^/]*\.so" "/proc/$1/maps"; }

start_window() {
  "$sonabar" "$@" 2>"$work/stderr" &
  pid=$!
  pids+=("$pid")
  win="$(wait_for_window "$pid")" || fail "no window"
}

# The press alone leaves the key down on the server, where the next program's
# windows would get it; let it go once the program has ended.
release_key() { xdotool keyup "$1" 2>/dev/null || true; }

close_window() {
  press_key "$win" Escape
  wait_exit "$pid"
  release_key Escape
  [ "$exit_code" = 0 ] || fail "exit code $exit_code"
}

printf '[Sonabar]\nSHOW=1\n' > "$ini"
start_window
for lib in SDL2 fluidsynth sndfile cdio Qt6Network; do
  mapped "$pid" "$lib" && fail "an idle start maps lib$lib"
done
grep -q "/imageformats/" "/proc/$pid/maps" && fail "an idle start maps an image plugin"
close_window

# Show on: the window's set-up plays the file before the window is shown.
cp "$samples/CHIME16.WAV" "$work/music/"
start_window "$work/music/CHIME16.WAV"
mapped "$pid" SDL2 || fail "a Wave play did not load the output"
mapped "$pid" sndfile || fail "a Wave play did not load libsndfile"
for lib in fluidsynth cdio; do
  mapped "$pid" "$lib" && fail "a Wave play maps lib$lib"
done
close_window

# play_windowless WHAT: runs the program on the Wave file as a run without a
# window, and judges what it maps while its sound plays: the output, and no
# toolkit library.  The disk driver writes into a FIFO, so the process is
# still there when its sound begins.
mkfifo "$work/sound.fifo"
play_windowless() {
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/sound.fifo" "$sonabar" "$work/music/CHIME16.WAV" &
  pid=$!
  pids+=("$pid")
  exec 3<"$work/sound.fifo"
  head -c 1 <&3 >/dev/null
  mapped "$pid" SDL2 || fail "$1 did not load the output"
  mapped "$pid" Qt6 && fail "$1 maps the toolkit"
  cat <&3 >/dev/null
  exec 3<&-
  wait_exit "$pid"
  [ "$exit_code" = 0 ] || fail "$1: exit code $exit_code"
}

# Show off: the hidden start-up play.
printf '[Sonabar]\nSHOW=0\n' > "$ini"
play_windowless "a hidden play"

# A later copy, which raises the running window and plays its own file.
printf '[Sonabar]\nSHOW=1\n' > "$ini"
start_window
first="$pid"
play_windowless "a later copy"
pid="$first"
close_window

# A copy of the program with the layer's libraries it links but no modules,
# beside it or in ../lib/sonabar.
lib="$(dirname "$sonabar")/lib/sonabar"
mkdir -p "$work/alone/bin/lib/sonabar"
cp "$sonabar" "$work/alone/bin/sonabar"
cp "$lib/libsonabar_mmcore.so" "$lib/libsonabar_kernel.so" "$work/alone/bin/lib/sonabar/"
alone="$work/alone/bin/sonabar"

# run_alone CODE SAID WHAT [ARGUMENTS...]: runs that copy to its end and
# judges its exit code and what it said on standard error.
run_alone() {
  local code="$1" said="$2" what="$3"
  shift 3
  "$alone" "$@" 2>"$work/stderr" &
  pid=$!
  pids+=("$pid")
  wait_exit "$pid"
  [ "$exit_code" = "$code" ] || fail "$what: exit code $exit_code"
  grep -q "$said" "$work/stderr" || fail "$what: no word of it: $(cat "$work/stderr")"
}

printf '[Sonabar]\nSHOW=1\n' > "$ini"
run_alone 1 "cannot load the window system" "a start without the window side's module"

# With the window side's module but no device module.
cp "$lib/sonabar_windows.so" "$work/alone/bin/lib/sonabar/"
printf '[Sonabar]\nSHOW=0\n' > "$ini"
run_alone 0 "cannot load the wave module" "hidden Wave play without modules" \
  "$work/music/CHIME16.WAV"

cp "$samples/MELODY.MID" "$work/music/"
"$alone" "$work/music/MELODY.MID" 2>"$work/stderr" &
pid=$!
pids+=("$pid")
box="$(wait_for_window "$pid")" || fail "no box for the missing sequencer"
grep -q "cannot load the sequencer module" "$work/stderr" || fail "no word of the missing module"
press_key "$box" Return
wait_exit "$pid"
[ "$exit_code" = 0 ] || fail "hidden MIDI play without modules: exit code $exit_code"

# put_module NAME KIND: the copy's module NAME, whole, cut in its first page
# or a FIFO.  Mapped, the cut one would end the start with SIGBUS; opened,
# the FIFO would wait for a writer for ever.
put_module() {
  local file="$work/alone/bin/lib/sonabar/$1"
  rm -f "$file"
  case "$2" in
    whole) cp "$lib/$1" "$file" ;;
    cut) head -c 4096 "$lib/$1" >"$file" ;;
    fifo) mkfifo "$file" ;;
  esac
}
for kind in cut fifo; do
  case "$kind" in
    cut) reason="cut short" ;;
    fifo) reason="not a regular file" ;;
  esac
  put_module sonabar_windows.so "$kind"
  printf '[Sonabar]\nSHOW=1\n' > "$ini"
  run_alone 1 "cannot load the window system: .*/sonabar_windows.so: $reason" \
    "a start with the window side's module $kind"
  put_module sonabar_windows.so whole
  put_module sonabar_wave.so "$kind"
  printf '[Sonabar]\nSHOW=0\n' > "$ini"
  run_alone 0 "cannot load the wave module: .*/sonabar_wave.so: $reason" \
    "hidden Wave play with the Wave module $kind" "$work/music/CHIME16.WAV"
  rm "$work/alone/bin/lib/sonabar/sonabar_wave.so"
done
echo "ok"

# The desktop's media controls: on a session bus of its own (under
# dbus-run-session, never the desktop's), the player answers MPRIS 2 calls as
# its own Play and Stop buttons and its list would, and reports what plays.
# Without a bus it runs as ever.
own_session_bus=1
source "$(dirname "$0")/lib.sh"
service=org.mpris.MediaPlayer2.sonabar
path=/org/mpris/MediaPlayer2

# Wave files of silence: a and b of 30 seconds, long enough to be caught
# playing and stopped well before their end; c of a quarter of a second, to
# play to its end.
cd "$work/music"
silent_wave "$work/music/a.wav" 240000
silent_wave "$work/music/b.wav" 240000
silent_wave "$work/music/c.wav" 2000

call() { dbus-send --session --print-reply=literal --dest="$service" "$path" "$@"; }
# player METHOD [ARGUMENT...]
player() {
  local method="$1"
  shift
  call "org.mpris.MediaPlayer2.Player.$method" "$@"
}
property() {
  call org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2.Player "string:$1"
}
# wait_until COMMAND... : runs it until it succeeds, for at most 10 seconds.
wait_until() {
  for _ in $(seq 1 100); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}
status_is() { property PlaybackStatus | grep -qw "$1"; }
title_is() { property Metadata | grep -A1 -w 'xesam:title' | grep -qw "$1"; }
has_service() {
  dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.NameHasOwner "string:$service" | grep -qw true
}

# monitor INTERFACE MEMBER LOG: logs the player's signals of that name in LOG,
# once the monitor watches.
monitor() {
  dbus-monitor --session "type='signal',interface='$1',member='$2',path='$path'" >"$3" 2>&1 &
  pids+=("$!")
  # A monitor gives up its bus name once it watches.
  wait_until grep -q NameLost "$3" || fail "dbus-monitor of $2 did not start"
}
monitor org.freedesktop.DBus.Properties PropertiesChanged "$work/signals.log"
monitor org.mpris.MediaPlayer2.Player Seeked "$work/seeked.log"
seeked_count() { grep -c 'member=Seeked' "$work/seeked.log" || true; }
# The position the last jump in the log was told at; empty before any.
last_jump() { awk '/member=Seeked/{getline; v=$NF} END{print v}' "$work/seeked.log"; }

"$sonabar" >"$work/sonabar.log" 2>&1 &
pid=$!
pids+=("$pid")
window="$(wait_for_window "$pid")" || { cat "$work/sonabar.log" >&2; fail "no window"; }
wait_until has_service || fail "$service is not on the bus"
# One connection to the bus: the toolkit's own carries the player too.
connections_of() {
  local name n=0
  for name in $(dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
    org.freedesktop.DBus.ListNames | tr -s ' ' '\n' | grep '^:'); do
    dbus-send --session --print-reply=literal --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.GetConnectionUnixProcessID "string:$name" 2>/dev/null |
      grep -qw "$1" && n=$((n + 1))
  done
  echo "$n"
}
[ "$(connections_of "$pid")" = 1 ] || fail "bus connections: $(connections_of "$pid")"
status_is Stopped || fail "status before any play: $(property PlaybackStatus)"
[ "$(call org.freedesktop.DBus.Properties.Get string:org.mpris.MediaPlayer2 string:Identity |
  awk '{print $2}')" = Sonabar ] || fail "identity"

# With nothing selected, Next selects the first entry and plays it.
player Next || fail "Next call failed"
wait_until status_is Playing || fail "first Next: status $(property PlaybackStatus)"
title_is a.wav || fail "first Next: metadata $(property Metadata)"
player Stop || fail "Stop call failed"
wait_until status_is Stopped || fail "Stop: status $(property PlaybackStatus)"

# Play plays the selected entry.
player Play || fail "Play call failed"
wait_until status_is Playing || fail "Play: status $(property PlaybackStatus)"
title_is a.wav || fail "Play: metadata $(property Metadata)"
property Metadata | grep -qF "file://$work/music/a.wav" || fail "Play: no url in $(property Metadata)"
player Stop || fail "Stop call failed"
wait_until status_is Stopped || fail "Stop: status $(property PlaybackStatus)"

# The PropertiesChanged signals in the log, one block each.  A property is
# read from the player, but the log is the monitor's, written after the
# player tells a change (once its loop has handled what is waiting) and as
# the monitor gets to it: what the log holds is waited for, never read once
# after a reply.
signal_count() { grep -c 'member=PropertiesChanged' "$work/signals.log" || true; }
# signal_block N: the Nth signal of the log.
signal_block() {
  awk -v n="$1" '/member=PropertiesChanged/{k++} k==n' "$work/signals.log"
}
last_signal() { signal_block "$(signal_count)"; }
# last_told TEXT: the last signal in the log holds TEXT.
last_told() { last_signal | grep -q "$1"; }

# Next selects the next entry and plays it; Previous goes back.  Each is one
# change, told once, with the new entry only.  The count starts once both
# Stops above are in the log, and Previous is called once Next is.
stops_told() { [ "$(grep -c '"Stopped"' "$work/signals.log")" -ge 2 ]; }
wait_until stops_told || fail "the Stops were not told: $(cat "$work/signals.log")"
told_before="$(signal_count)"
player Next || fail "Next call failed"
wait_until title_is b.wav || fail "Next: metadata $(property Metadata)"
wait_until status_is Playing || fail "Next: status $(property PlaybackStatus)"
wait_until last_told '"b.wav"' || fail "Next was not told: $(cat "$work/signals.log")"
player Previous || fail "Previous call failed"
wait_until title_is a.wav || fail "Previous: metadata $(property Metadata)"
wait_until status_is Playing || fail "Previous: status $(property PlaybackStatus)"
wait_until last_told '"a.wav"' || fail "Previous was not told: $(cat "$work/signals.log")"
[ "$(signal_count)" = $((told_before + 2)) ] ||
  fail "Next and Previous were told in $(($(signal_count) - told_before)) signals: $(cat "$work/signals.log")"
next_signal="$(signal_block $((told_before + 1)))"
echo "$next_signal" | grep -q '"b.wav"' || fail "Next told without its entry: $next_signal"
echo "$next_signal" | grep -q '"a.wav"' && fail "Next told the old entry: $next_signal"
echo "$next_signal" | grep -q '"Playing"' || fail "Next told without Playing: $next_signal"

# PlayPause stops a playing Wave sound and plays the selected entry again.
player PlayPause || fail "PlayPause call failed"
wait_until status_is Stopped || fail "PlayPause while playing: status $(property PlaybackStatus)"
player PlayPause || fail "PlayPause call failed"
wait_until status_is Playing || fail "PlayPause while stopped: status $(property PlaybackStatus)"
title_is a.wav || fail "PlayPause: metadata $(property Metadata)"

# A sound that plays to its end ends as Stopped.
player Next || fail "Next call failed"
player Next || fail "Next call failed"
wait_until title_is c.wav || fail "Next to c.wav: metadata $(property Metadata)"
wait_until status_is Stopped || fail "c.wav did not end: status $(property PlaybackStatus)"

# Every change was signalled, with the entry: the last one the end of c.wav.
signalled() { grep -A80 PropertiesChanged "$work/signals.log" | grep -q "$1"; }
for want in '"Playing"' '"Stopped"' '"a.wav"' '"b.wav"' '"c.wav"'; do
  wait_until signalled "$want" || fail "no PropertiesChanged with $want: $(cat "$work/signals.log")"
done
last_is_end_of_c() { last_told '"Stopped"' && last_told '"c.wav"'; }
wait_until last_is_end_of_c || fail "the last change signalled is not the end of c.wav: $(last_signal)"

# OpenUri opens a file:// URI of an absolute path, and nothing else: not a
# name relative to the player's folder, nor one cut at an encoded NUL.
open_uri() { player OpenUri "string:$1" 2>&1; }
for uri in "file:c.wav" "file://$work/music/c.wav%00.mid" "file://$work/music/c%zz.wav"; do
  reply="$(open_uri "$uri" || true)"
  echo "$reply" | grep -q 'org.freedesktop.DBus.Error.NotSupported' ||
    fail "OpenUri $uri: $reply"
done
status_is Stopped || fail "a refused OpenUri played: $(property PlaybackStatus)"
open_uri "file://$work/music/%61.wav" || fail "OpenUri of a.wav failed"
wait_until title_is a.wav || fail "OpenUri: metadata $(property Metadata)"
status_is Playing || fail "OpenUri: status $(property PlaybackStatus)"
player Stop || fail "Stop call failed"
wait_until status_is Stopped || fail "Stop after OpenUri: status $(property PlaybackStatus)"

# Raise brings the window to the front and gives it the keyboard focus (here
# no window manager does that).
xdotool windowfocus "$(xwininfo -root | awk '/Window id/{print $4}')"
call org.mpris.MediaPlayer2.Raise || fail "Raise call failed"
focused() { [ "$(xdotool getwindowfocus)" = "$window" ]; }
wait_until focused || fail "Raise: the focus is on $(xdotool getwindowfocus), not $window"

# Quit closes the window as its Close does: settings written, exit code 0,
# and the player leaves the bus.
call org.mpris.MediaPlayer2.Quit || fail "Quit call failed"
wait_exit "$pid"
[ "$exit_code" = 0 ] || { cat "$work/sonabar.log" >&2; fail "exit code $exit_code after Quit"; }
grep -q '^File Filter=' "$XDG_CONFIG_HOME/sonabar/SONABAR.INI" || fail "settings not written on Quit"
has_service && fail "$service is still on the bus"

# What is heard, through the bus: a CD track (the build's disc image) played,
# moved on by Seek, silenced by Volume and ended by Stop, its sound written
# to a file by SDL's disk driver.
samples="$(dirname "$sonabar")/samples"
cp "$samples/disc.cue" "$samples/disc.bin" "$work/"
# A Volume that is no volume is full volume: the track must be heard.
printf '[Sonabar]\nFile Filter=*.CD\nVolume=abc\n' >"$XDG_CONFIG_HOME/sonabar/SONABAR.INI"
heard="$work/heard.raw"
SONABAR_CDROM="$work/disc.cue" SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$heard" \
  "$sonabar" >"$work/heard.log" 2>&1 &
pid=$!
pids+=("$pid")
window="$(wait_for_window "$pid")" || { cat "$work/heard.log" >&2; fail "no window for the CD"; }
wait_until has_service || fail "$service is not on the bus for the CD"
set_property() {
  call org.freedesktop.DBus.Properties.Set string:org.mpris.MediaPlayer2.Player "string:$1" "$2"
}
size() { stat -c %s "$heard" 2>/dev/null || echo 0; }
# sound_after OFFSET: the bytes written after OFFSET that are not zero.
sound_after() { tail -c +$(($1 + 1)) "$heard" | tr -d '\0' | wc -c; }
position() { property Position | awk '{print $NF}'; }
position_over() { [ "$(position)" -gt "$1" ]; }
grown_past() { [ "$(size)" -gt "$1" ]; }
# More than the output's blocks that can be mixed but not yet written.
settle=65536

player Play || fail "Play call failed on the CD"
wait_until status_is Playing || fail "CD Play: status $(property PlaybackStatus)"
property Metadata | grep -q 'mpris:length' || fail "CD Play: no length in $(property Metadata)"
[ "$(property CanSeek | awk '{print $NF}')" = true ] || fail "CD: CanSeek $(property CanSeek)"
start="$(size)"
wait_until grown_past $((start + 100000)) || fail "CD Play: nothing written to $heard"
[ "$(sound_after "$start")" -gt 0 ] || fail "CD Play: only silence was heard"

# Seek moves the track on by two seconds, at once: past two seconds on, and
# short of where the track could have got by playing on since.
now_us() { echo $(($(date +%s%N) / 1000)); }
asked="$(now_us)"
before="$(position)"
player Seek int64:2000000 || fail "Seek call failed"
wait_until position_over $((before + 1900000)) || fail "Seek: position $(position) from $before"
after="$(position)"
[ "$after" -lt $((before + 2000000 + $(now_us) - asked + 100000)) ] ||
  fail "Seek: position $after from $before"

# Volume 0.0 silences what follows until the player ends; it is not kept.
set_property Volume variant:double:0.0 || fail "Volume call failed"
volume_is() { [ "$(property Volume | awk '{print $NF}')" = "$1" ]; }
wait_until volume_is 0 || fail "Volume reads $(property Volume)"
grep -q '^Volume=abc$' "$XDG_CONFIG_HOME/sonabar/SONABAR.INI" ||
  fail "silence was kept: $(cat "$XDG_CONFIG_HOME/sonabar/SONABAR.INI")"
# A block mixed before the change may still be on its way to the file:
# what counts is what comes after it.
quiet="$(($(size) + settle))"
wait_until grown_past $((quiet + 100000)) || fail "Volume 0: nothing written"
[ "$(sound_after "$quiet")" = 0 ] || fail "Volume 0: sound was heard"
[ "$(property Volume | awk '{print $NF}')" = 0 ] || fail "Volume reads $(property Volume)"

# A Volume that is not a finite number from 0 to 1 is refused, and changes
# nothing.
for value in double:nan double:inf double:-0.5 double:1.5 string:loud boolean:true; do
  reply="$(set_property Volume "variant:$value" 2>&1 || true)"
  echo "$reply" | grep -q 'org.freedesktop.DBus.Error.InvalidArgs' || fail "Volume $value: $reply"
done
volume_is 0 || fail "a refused Volume changed it: $(property Volume)"
grep -q '^Volume=abc$' "$XDG_CONFIG_HOME/sonabar/SONABAR.INI" ||
  fail "a refused Volume was written: $(cat "$XDG_CONFIG_HOME/sonabar/SONABAR.INI")"

# Stop ends the track: with the volume full again (and kept), only silence
# follows.
set_property Volume variant:double:1.0 || fail "Volume call failed"
wait_until grep -q '^Volume=100$' "$XDG_CONFIG_HOME/sonabar/SONABAR.INI" ||
  fail "Volume not kept: $(cat "$XDG_CONFIG_HOME/sonabar/SONABAR.INI")"
player Stop || fail "Stop call failed on the CD"
wait_until status_is Stopped || fail "CD Stop: status $(property PlaybackStatus)"
stopped="$(($(size) + settle))"
wait_until grown_past $((stopped + 100000)) || fail "CD Stop: nothing written after Stop"
[ "$(sound_after "$stopped")" = 0 ] || fail "CD Stop: sound was heard after Stop"

# The farthest seeks: back, the track's start; on, its end, as Stop.
player Play || fail "Play call failed on the CD"
wait_until status_is Playing || fail "CD Play again: status $(property PlaybackStatus)"
wait_until position_over 500000 || fail "CD Play again: position $(position)"
player Seek int64:-9223372036854775808 || fail "the farthest Seek back failed"
position_under() { [ "$(position)" -lt "$1" ]; }
wait_until position_under 500000 || fail "the farthest Seek back: position $(position)"
status_is Playing || fail "the farthest Seek back: status $(property PlaybackStatus)"
# It ends the track at once: no jump is told, as one back to the start would
# be, before the end (the track could end by itself meanwhile).  The count
# starts once the jump back is in the log.
jumped_back() { [ "$(last_jump)" -lt 500000 ]; }
wait_until jumped_back || fail "the farthest Seek back was not told: $(cat "$work/seeked.log")"
seeked_before="$(seeked_count)"
player Seek int64:9223372036854775807 || fail "the farthest Seek failed"
wait_until status_is Stopped || fail "the farthest Seek: status $(property PlaybackStatus)"
[ "$(seeked_count)" = "$seeked_before" ] ||
  fail "the farthest Seek moved the track instead of ending it: $(cat "$work/seeked.log")"
call org.mpris.MediaPlayer2.Quit || fail "Quit call failed"
wait_exit "$pid"
[ "$exit_code" = 0 ] || { cat "$work/heard.log" >&2; fail "exit code $exit_code after the CD"; }

# A piece of music, through the bus: its tags as the metadata, and a Seek that
# moves it on at once.
mkdir -p "$work/pieces"
cp "$samples/CAROL.FLAC" "$work/pieces/"
printf '[Sonabar]\nFile Filter=*.MP3\nPath=%s\n' "$work/pieces" >"$XDG_CONFIG_HOME/sonabar/SONABAR.INI"
"$sonabar" >"$work/music.log" 2>&1 &
pid=$!
pids+=("$pid")
window="$(wait_for_window "$pid")" || { cat "$work/music.log" >&2; fail "no window for music"; }
wait_until has_service || fail "$service is not on the bus for music"
player Play || fail "Play call failed on music"
wait_until status_is Playing || fail "music Play: status $(property PlaybackStatus)"
metadata="$(property Metadata)"
echo "$metadata" | grep -A1 -w 'xesam:title' | grep -q 'Carol of the Chimes' ||
  fail "music: no title in $metadata"
echo "$metadata" | grep -A1 -w 'xesam:artist' | grep -q 'Sonabar' || fail "music: no artist in $metadata"
echo "$metadata" | grep -A1 -w 'xesam:album' | grep -q 'Sample Sounds' ||
  fail "music: no album in $metadata"
[ "$(property CanSeek | awk '{print $NF}')" = true ] || fail "music: CanSeek $(property CanSeek)"
[ "$(property CanPause | awk '{print $NF}')" = true ] || fail "music: CanPause $(property CanPause)"
player Pause || fail "Pause call failed on music"
wait_until status_is Paused || fail "music Pause: status $(property PlaybackStatus)"
before="$(position)"
player Seek int64:2000000 || fail "Seek call failed on music"
wait_until position_over $((before + 1900000)) || fail "music Seek: position $(position) from $before"
status_is Paused || fail "music Seek: status $(property PlaybackStatus)"
call org.mpris.MediaPlayer2.Quit || fail "Quit call failed"
wait_exit "$pid"
[ "$exit_code" = 0 ] || { cat "$work/music.log" >&2; fail "exit code $exit_code after music"; }

# A bus that is not there: the window comes and goes as ever.  The folder
# list again, not the CD of the settings above: without its disc image the CD
# mode would first say the drive cannot be reached.
printf '[Sonabar]\nFile Filter=*.WAV\n' >"$XDG_CONFIG_HOME/sonabar/SONABAR.INI"
DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" "$sonabar" >"$work/nobus.log" 2>&1 &
pid=$!
pids+=("$pid")
window="$(wait_for_window "$pid")" || { cat "$work/nobus.log" >&2; fail "no window without a bus"; }
xdotool keydown --window "$window" Escape || true
wait_exit "$pid"
[ "$exit_code" = 0 ] || { cat "$work/nobus.log" >&2; fail "exit code $exit_code without a bus"; }
echo "ok"

# Installed into a prefix of its own, the program brings every file a desktop
# needs, each of them clean by its validator, and runs from another folder
# without the source or build folder.
#   install.sh BUILT-SONABAR VERSION
source "$(dirname "$0")/lib.sh"
build="$(cd "$(dirname "$sonabar")" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
version="$2"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log" >&2; fail "cmake --install failed"; }

expected=(
  bin/sonabar
  lib/sonabar/libsonabar_mmcore.so
  lib/sonabar/sonabar_output.so
  lib/sonabar/sonabar_wave.so
  lib/sonabar/sonabar_sequencer.so
  lib/sonabar/sonabar_waveaudio.so
  lib/sonabar/sonabar_cdaudio.so
  share/applications/sonabar.desktop
  share/metainfo/org.sonabar.sonabar.metainfo.xml
  share/man/man1/sonabar.1
  share/man/man1/sonabar-help.1
  share/icons/hicolor/scalable/apps/sonabar.svg
)
for size in 16 24 32 48 64 128 256; do
  expected+=("share/icons/hicolor/${size}x${size}/apps/sonabar.png")
done
for f in "${expected[@]}"; do
  [ -s "$prefix/$f" ] || fail "not installed: $f"
done
[ -x "$prefix/bin/sonabar" ] || fail "bin/sonabar is not executable"
# Every catalogue the build compiled, and every translation of the help.
for mo in "$build"/locale/*/LC_MESSAGES/sonabar.mo; do
  [ -e "$mo" ] || continue
  lang="$(basename "$(dirname "$(dirname "$mo")")")"
  cmp -s "$mo" "$prefix/share/locale/$lang/LC_MESSAGES/sonabar.mo" ||
    fail "the $lang catalogue is not installed"
done
for hlp in "$source_dir"/data/*/Sonabar.HLP; do
  [ -e "$hlp" ] || continue
  lang="$(basename "$(dirname "$hlp")")"
  cmp -s "$hlp" "$prefix/share/sonabar/$lang/Sonabar.HLP" || fail "the $lang help is not installed"
done

# No test driver is installed: no symbol that a piece's testing.cpp defines
# is in any installed program or library.
find "$build/src" -name 'testing.cpp.o' -exec nm --defined-only --format=posix {} + |
  awk 'NF >= 2 && $2 ~ /^[TDBR]$/ {print $1}' | sort -u >"$work/drivers.txt"
[ -s "$work/drivers.txt" ] || fail "no test driver found in $build/src"
while IFS= read -r -d '' file; do
  { nm --defined-only --format=posix "$file" 2>/dev/null || true
    nm -D --defined-only --format=posix "$file" 2>/dev/null || true; } |
    awk 'NF >= 2 {print $1}' | sort -u >"$work/defined.txt"
  if comm -12 "$work/drivers.txt" "$work/defined.txt" | grep .; then
    fail "${file#"$prefix"/} holds test drivers"
  fi
done < <(find "$prefix" -type f -print0)
# A PNG's width and height are big-endian at bytes 16 to 23.
png_size() {
  od -An -tu1 -j16 -N8 "$1" |
    awk '{print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8}'
}
for size in 16 24 32 48 64 128 256; do
  dims="$(png_size "$prefix/share/icons/hicolor/${size}x${size}/apps/sonabar.png")"
  [ "$dims" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $dims"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/sonabar.svg" || fail "the scalable icon is no SVG"

# The desktop entry, as the menu and the file manager read it.
desktop="$prefix/share/applications/sonabar.desktop"
for line in 'Type=Application' 'Exec=sonabar %f' 'Icon=sonabar' 'StartupWMClass=Sonabar' \
  'Categories=AudioVideo;Audio;Player;' \
  'MimeType=audio/x-wav;audio/wav;audio/vnd.wave;audio/midi;audio/x-midi;audio/flac;audio/x-flac;audio/ogg;audio/x-vorbis+ogg;audio/x-opus+ogg;audio/mpeg;audio/mp3;'; do
  grep -qxF "$line" "$desktop" || fail "desktop entry lacks $line"
done
out="$(desktop-file-validate "$desktop" 2>&1)" || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
out="$(appstreamcli validate --no-net "$prefix/share/metainfo/org.sonabar.sonabar.metainfo.xml" 2>&1)" ||
  fail "appstreamcli validate: $out"
grep -q "<release version=\"$version\"" "$prefix/share/metainfo/org.sonabar.sonabar.metainfo.xml" ||
  fail "metainfo does not name version $version"
# sonabar's page last: the checks after the loop read its text.
for page in sonabar-help sonabar; do
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$page.1" \
    >"$work/man.txt" 2>"$work/man.err" || fail "man $page failed: $(cat "$work/man.err")"
  [ ! -s "$work/man.err" ] || fail "man $page warnings: $(cat "$work/man.err")"
done
for section in SYNOPSIS SETTINGS ENVIRONMENT FILES 'EXIT STATUS'; do
  grep -q "^$section" "$work/man.txt" || fail "manual page has no $section"
done
for word in SONABAR_SOUNDFONT SONABAR_CDROM SDL_AUDIODRIVER SONABAR.INI 'File Filter' \
  'Auto Start' LOOP Random 'Playing List' 'Play List' RECORDER share/sonabar/Sonabar.HLP; do
  grep -qF "$word" "$work/man.txt" || fail "manual page does not mention $word"
done

# The installed binary, started from a folder of its own.
installed="$prefix/bin/sonabar"
[ "$(env -u DISPLAY "$installed" --version)" = "sonabar $version" ] || fail "installed --version"
cd "$work/music"
"$installed" >"$work/sonabar.log" 2>&1 &
pid=$!
pids+=("$pid")
window="$(wait_for_window "$pid")" || { cat "$work/sonabar.log" >&2; fail "no window"; }
# Nothing it holds open or mapped comes from the source or build folder.
used="$(readlink /proc/"$pid"/fd/* 2>/dev/null; awk '{print $6}' /proc/"$pid"/maps)"
if grep -E "^($build|$source_dir)/" <<<"$used"; then
  fail "the installed program uses files of the source or build folder"
fi
[ "$(readlink /proc/"$pid"/exe)" = "$installed" ] || fail "not the installed binary"

# With the help installed, F1 shows its contents in the installed viewer.
if [ -f "$prefix/share/sonabar/Sonabar.HLP" ]; then
  xdotool key --window "$window" F1 || fail "the window went before F1"
  help_window=
  for _ in $(seq 1 300); do
    help_window="$(xdotool search --all --name '^Contents - Sonabar Help$' 2>/dev/null | head -n1 || true)"
    [ -n "$help_window" ] && break
    sleep 0.1
  done
  [ -n "$help_window" ] || { cat "$work/sonabar.log" >&2; fail "F1 showed no help contents"; }
  viewer="$(xdotool getwindowpid "$help_window")" || fail "the help window names no process"
  pids+=("$viewer")
  case "$(readlink "/proc/$viewer/exe")" in
    "$prefix"/*) ;;
    *) fail "the help viewer is not the installed one: $(readlink "/proc/$viewer/exe")" ;;
  esac
  used="$(readlink /proc/"$viewer"/fd/* 2>/dev/null; awk '{print $6}' /proc/"$viewer"/maps)"
  if grep -E "^($build|$source_dir)/" <<<"$used"; then
    fail "the installed help viewer uses files of the source or build folder"
  fi
fi

xdotool keydown --window "$window" Escape || true
wait_exit "$pid"
[ "$exit_code" = 0 ] || { cat "$work/sonabar.log" >&2; fail "exit code $exit_code"; }
xdotool keyup Escape 2>/dev/null || true

# The installed program plays through the device modules under its prefix.
if [ -f "$build/samples/CHIME16.WAV" ]; then
  cp "$build/samples/CHIME16.WAV" "$work/music/"
  printf '[Sonabar]\nSHOW=0\n' >"$XDG_CONFIG_HOME/sonabar/SONABAR.INI"
  "$installed" "$work/music/CHIME16.WAV" >"$work/hidden.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  wait_exit "$pid"
  [ "$exit_code" = 0 ] || { cat "$work/hidden.log" >&2; fail "hidden play: exit code $exit_code"; }
  if grep -q "cannot load" "$work/hidden.log"; then
    cat "$work/hidden.log" >&2
    fail "the installed program did not find its modules"
  fi
fi

# Installed, the catalogues are read from share/locale of the prefix: with the
# tests' German one there (in a copy of the prefix), the installed viewer's
# caption is German.
fixture="$build/tests/fixture-locale/de/LC_MESSAGES/sonabar.mo"
if [ -f "$fixture" ]; then
  german="$work/prefix-de"
  cp -a "$prefix" "$german"
  install -D -m 644 "$fixture" "$german/share/locale/de/LC_MESSAGES/sonabar.mo"
  mkdir -m 700 "$work/runtime-de"
  XDG_RUNTIME_DIR="$work/runtime-de" LOCPATH="$build/locales" LC_ALL=de_DE.UTF-8 \
    "$german/libexec/sonabar-help" --contents Sonabar.HLP >"$work/help-de.log" 2>&1 &
  pid=$!
  pids+=("$pid")
  found=
  for _ in $(seq 1 300); do
    found="$(xdotool search --all --onlyvisible --pid "$pid" --name 'Sonabar-Hilfe$' 2>/dev/null |
      head -n1 || true)"
    [ -n "$found" ] && break
    sleep 0.1
  done
  [ -n "$found" ] || { cat "$work/help-de.log" >&2; fail "the installed viewer read no catalogue"; }
fi
echo "ok"

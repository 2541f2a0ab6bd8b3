# The Debian package made by CPack: named for its version, depending on the
# libraries the binary uses and on a SoundFont, holding the installed files.
#   package.sh BUILT-SONABAR VERSION
set -euo pipefail
build="$(cd "$(dirname "$1")" && pwd)"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Made in a folder of its own, so the build folder is left as it was.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/sonabar_"$version"_*.deb)
[ -f "${debs[0]}" ] || fail "no sonabar_${version}_*.deb: $(ls "$work")"
deb="${debs[0]}"

dpkg-deb -I "$deb" >"$work/info.txt" || fail "dpkg-deb -I failed"
grep -qx " Package: sonabar" "$work/info.txt" || fail "package name: $(cat "$work/info.txt")"
grep -qx " Version: $version" "$work/info.txt" || fail "version: $(cat "$work/info.txt")"
depends="$(dpkg-deb -f "$deb" Depends)"
# Libraries it links against, as dpkg-shlibdeps names their packages.
for want in 'timgm6mb-soundfont | fluid-soundfont-gm' libqt6widgets6 libqt6dbus6 libsdl2-2.0-0 \
  libsndfile1 libfluidsynth3 libcdio19 libc6; do
  case ", $depends," in *", $want"[\ ,]*) ;; *) fail "Depends lacks $want: $depends" ;; esac
done

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files.txt" || fail "dpkg-deb -c failed"
for f in ./usr/bin/sonabar ./usr/lib/sonabar/libsonabar_mmcore.so \
  ./usr/lib/sonabar/sonabar_output.so ./usr/lib/sonabar/sonabar_wave.so \
  ./usr/lib/sonabar/sonabar_sequencer.so ./usr/lib/sonabar/sonabar_cdaudio.so \
  ./usr/share/applications/sonabar.desktop \
  ./usr/share/metainfo/org.sonabar.sonabar.metainfo.xml ./usr/share/man/man1/sonabar.1 \
  ./usr/share/icons/hicolor/scalable/apps/sonabar.svg \
  ./usr/share/icons/hicolor/16x16/apps/sonabar.png ./usr/share/icons/hicolor/256x256/apps/sonabar.png; do
  grep -qxF "$f" "$work/files.txt" || fail "package lacks $f: $(cat "$work/files.txt")"
done
# Where the build made the help, the package has it too.
if [ -f "$build/Sonabar.HLP" ]; then
  for f in ./usr/libexec/sonabar-help ./usr/share/sonabar/Sonabar.HLP; do
    grep -qxF "$f" "$work/files.txt" || fail "package lacks $f: $(cat "$work/files.txt")"
  done
fi
# Nothing of the build: no tests, no tools, no source paths.
if grep -vE '^\./usr/(bin/sonabar|lib/sonabar/(lib)?sonabar_[a-z]+\.so|libexec/sonabar-help|share/.*)$|/$' \
  "$work/files.txt"; then
  fail "package holds files it should not"
fi
echo "ok"

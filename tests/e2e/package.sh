# The Debian package made by CPack: named for its version, depending on the
# libraries the binary uses and on a SoundFont, holding the installed files
# and what Debian asks of a package, clean by lintian, dated by the source,
# and removed without a trace.
#   package.sh BUILT-SONABAR VERSION
set -euo pipefail
build="$(cd "$(dirname "$1")" && pwd)"
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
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
# Libraries it links against, as dpkg-shlibdeps names their packages, and
# the toolkit's translations.
for want in 'timgm6mb-soundfont | fluid-soundfont-gm' qt6-translations-l10n libqt6widgets6 \
  libqt6dbus6 libsdl2-2.0-0 libsndfile1 libfluidsynth3 libcdio19 libc6; do
  case ", $depends," in *", $want"[\ ,]*) ;; *) fail "Depends lacks $want: $depends" ;; esac
done

dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files.txt" || fail "dpkg-deb -c failed"
for f in ./usr/bin/sonabar ./usr/lib/sonabar/libsonabar_mmcore.so \
  ./usr/lib/sonabar/sonabar_output.so ./usr/lib/sonabar/sonabar_wave.so \
  ./usr/lib/sonabar/sonabar_sequencer.so ./usr/lib/sonabar/sonabar_waveaudio.so \
  ./usr/lib/sonabar/sonabar_cdaudio.so \
  ./usr/share/applications/sonabar.desktop \
  ./usr/share/metainfo/org.sonabar.sonabar.metainfo.xml ./usr/share/man/man1/sonabar.1.gz \
  ./usr/share/man/man1/sonabar-help.1.gz ./usr/share/doc/sonabar/copyright \
  ./usr/share/doc/sonabar/changelog.gz \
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

# No maintainer scripts and no conffiles: either would keep the package in
# dpkg's "rc" state after `apt remove`.
control="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -vx '\./' | sort | tr '\n' ' ')"
[ "$control" = "./control ./md5sums " ] || fail "control files: $control"

tree="$work/tree"
dpkg-deb -x "$deb" "$tree"
doc="$tree/usr/share/doc/sonabar"
head -n1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright is not machine-readable: $(head -n1 "$doc/copyright")"
zcat "$doc/changelog.gz" | head -n1 | grep -q "^sonabar ($version) " ||
  fail "changelog: $(zcat "$doc/changelog.gz" | head -n1)"
# gzip -n: no file name (flag 0x08) and no time in the header, which would
# make two packages of one source differ.
while IFS= read -r gz; do
  read -r -a header < <(od -An -tu1 -N8 "$gz")
  ((header[3] & 8)) && fail "$gz names its file"
  [ "${header[*]:4:4}" = "0 0 0 0" ] || fail "$gz holds a time: ${header[*]:4:4}"
done < <(find "$tree" -name '*.gz')

# The manual pages and the metainfo carry the source's date: SOURCE_DATE_EPOCH,
# else the commit's, else a fixed one; never the build's.
dated() { # dated OUT PACKAGING: makes the dated files into OUT, prints their dates
  cmake -DOUTPUT_DIR="$1" -DPROJECT_VERSION="$version" -P "$2/dated_files.cmake" >/dev/null
  sed -n '1s/^\.TH [A-Z-]* 1 "\([^"]*\)".*/\1/p' "$1/sonabar.1" "$1/sonabar-help.1"
  sed -n 's/.*<release version="[^"]*" date="\([^"]*\)".*/\1/p' "$1/org.sonabar.sonabar.metainfo.xml"
}
expect_dates() { # expect_dates WANT DIR PACKAGING
  got="$(dated "$2" "$3" | sort -u)"
  [ "$got" = "$1" ] || fail "dated files in $2 show '$got', not $1"
}
SOURCE_DATE_EPOCH=1000000000 expect_dates 2001-09-09 "$work/epoch" "$source_dir/packaging"
cp -r "$source_dir/packaging" "$work/no-git"
(unset SOURCE_DATE_EPOCH GIT_DIR GIT_WORK_TREE; expect_dates 2026-12-20 "$work/no-git-out" "$work/no-git")
if commit="$(TZ=UTC git -C "$source_dir" log -1 --date=format-local:%Y-%m-%d --format=%cd 2>/dev/null)"; then
  (unset SOURCE_DATE_EPOCH; expect_dates "$commit" "$work/commit" "$source_dir/packaging")
fi

# Clean by lintian --pedantic: not one tag of any level it shows, information
# and pedantic ones included; what is so by design is overridden in the
# package, with its reason.  Only an optimised build without the sanitizers
# is hardened (CMakeLists.txt), so the package of any other build may show
# the hardening tags, and those alone.
command -v lintian >/dev/null || fail "lintian is not installed (tools/install-deps.sh test)"
lintian --pedantic --display-info "$deb" >"$work/lintian.txt" 2>&1 ||
  fail "lintian: $(cat "$work/lintian.txt")"
unhardened='^$'
if ! grep -qE '^CMAKE_BUILD_TYPE:[A-Z]+=(Release|RelWithDebInfo|MinSizeRel)$' "$build/CMakeCache.txt" ||
  grep -qE '^SONABAR_SANITIZE:BOOL=(ON|1|TRUE|YES)$' "$build/CMakeCache.txt"; then
  unhardened='^I: sonabar: hardening-no-(bindnow|fortify-functions) '
fi
tags="$(grep -E '^[EWIPX]: ' "$work/lintian.txt" | grep -vE "$unhardened" || true)"
[ -z "$tags" ] || fail "lintian reports: $tags"

# Installed and removed again in a dpkg database of its own, it leaves
# neither a file nor a trace in the database behind.
admin="$work/dpkg"
root="$work/root"
mkdir -p "$admin/info" "$admin/updates" "$root"
touch "$admin/status" "$admin/available"
private_dpkg() {
  PATH="$PATH:/usr/sbin:/sbin" dpkg --admindir="$admin" --instdir="$root" --force-not-root \
    --log=/dev/null "$@" >>"$work/dpkg.log" 2>&1 || fail "dpkg $*: $(cat "$work/dpkg.log")"
}
private_dpkg --force-depends -i "$deb"
status="$(dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' sonabar)"
[ "$status" = "ii " ] || fail "installed package's state: '$status'"
[ -x "$root/usr/bin/sonabar" ] || fail "dpkg -i installed no /usr/bin/sonabar"
private_dpkg -r sonabar
if status="$(dpkg-query --admindir="$admin" -W -f='${db:Status-Abbrev}' sonabar 2>/dev/null)"; then
  fail "after dpkg -r the package stays known, state '$status'"
fi
left="$(find "$root" -mindepth 1)"
[ -z "$left" ] || fail "after dpkg -r these remain: $left"
echo "ok"

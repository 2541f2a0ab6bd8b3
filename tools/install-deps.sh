#!/usr/bin/env bash
# Installs the Debian packages Sonabar needs that are missing, with apt-get
# (through sudo when not root).  Usage: tools/install-deps.sh [build|package|test|bench]
#   build    what building and running needs
#   package  that, and what `cpack -G DEB` needs
#   test     all of that, and what the tests need
#   bench    what the tests need, and what the benchmarks compare against
set -euo pipefail

build_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libqt6network6 libxcb1-dev libpng-dev
  libsdl2-dev libsndfile1-dev libfluidsynth-dev
  libcdio-dev libcdio-cdda-dev libcdio-paranoia-dev
  timgm6mb-soundfont gettext qt6-translations-l10n
)
package_packages=(
  dpkg-dev
)
test_packages=(
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-utils
  clang libclang-rt-14-dev
  desktop-file-utils appstream man-db dbus-daemon dbus-bin lintian
  fonts-dejavu-core fonts-liberation2 at-spi2-core python3-pyatspi
  locales
)
# Only for running the benchmarks: the MIDI figure is measured against the
# synthesizer's own command-line program.
bench_packages=(
  fluidsynth
)

wanted=("${build_packages[@]}")
case "${1:-build}" in
  build) ;;
  package) wanted+=("${package_packages[@]}") ;;
  test) wanted+=("${package_packages[@]}" "${test_packages[@]}") ;;
  bench) wanted+=("${package_packages[@]}" "${test_packages[@]}" "${bench_packages[@]}") ;;
  *) echo "usage: $0 [build|package|test|bench]" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"

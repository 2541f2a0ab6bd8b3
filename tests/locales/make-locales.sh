#!/usr/bin/env bash
# Compiles the locales the tests run under into a folder of the build, so
# they need neither root nor the system's generated locales: a test process
# finds them through LOCPATH.  Usage: make-locales.sh DIR NAME...
# (NAME as de_DE.UTF-8).
set -euo pipefail
dir=$1
shift
mkdir -p "$dir"
for name in "$@"; do
  [[ -f $dir/$name/LC_COLLATE ]] && continue
  source=${name%%.*}
  charmap=${name#*.}
  rm -rf "$dir/$name.tmp"
  # localedef exits 1 on warnings it still writes the locale for.
  localedef --no-archive -c -i "$source" -f "$charmap" "$dir/$name.tmp" || [[ -f $dir/$name.tmp/LC_COLLATE ]]
  rm -rf "$dir/$name"
  mv "$dir/$name.tmp" "$dir/$name"
done

#!/usr/bin/env bash
# Fails when a catalogue of po/ does not compile with msgfmt --check, when a
# language po/LINGUAS names has a catalogue that leaves a text of the template
# untranslated or fuzzy, or when the template po/sonabar.pot lacks a message
# id that the sources, the templates and menus or the desktop files hold (it
# is made again to compare).
#   tools/check-catalogues.sh [BUILD_DIR]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$top/build}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
status=0

for po in "$top"/po/*.po; do
  [ -e "$po" ] || continue
  msgfmt --check -o /dev/null "$po" || { echo "$po does not compile" >&2; status=1; }
done

# untranslated FILE: how many texts a catalogue leaves untranslated or fuzzy.
untranslated() {
  LC_ALL=C msgfmt --statistics -o /dev/null "$1" 2>&1 |
    awk '{ for (i = 2; i <= NF; i++) if ($i ~ /^(untranslated|fuzzy)/) n += $(i - 1) } END { print n + 0 }'
}

while read -r lang; do
  po="$top/po/$lang.po"
  [ -e "$po" ] || continue
  msgmerge --quiet --no-fuzzy-matching "$po" "$top/po/sonabar.pot" -o "$work/$lang.po"
  left="$(untranslated "$work/$lang.po")"
  if [ -n "$left" ] && [ "$left" != 0 ]; then
    echo "po/$lang.po leaves $left texts of the template untranslated or fuzzy" >&2
    status=1
  fi
done < <(grep -v '^#' "$top/po/LINGUAS" | tr ' ' '\n' | grep .)

"$top/tools/update-pot.sh" "$build" "$work/made.pot"
# The template with each text as its own translation: whatever the made one
# holds that stays untranslated after the merge is missing from it.
msgen "$top/po/sonabar.pot" -o "$work/known.po"
msgmerge --quiet --no-fuzzy-matching "$work/known.po" "$work/made.pot" -o "$work/merged.po"
missing="$(LC_ALL=C msgfmt --statistics -o /dev/null "$work/merged.po" 2>&1 |
  sed -n 's/.* \([0-9][0-9]*\) untranslated message.*/\1/p')"
if [ -n "$missing" ] && [ "$missing" != 0 ]; then
  echo "po/sonabar.pot lacks texts ($missing); run tools/update-pot.sh:" >&2
  msgattrib --untranslated --no-obsolete "$work/merged.po" | sed -n '/^#:/,/^msgstr/p' >&2
  status=1
fi
exit "$status"

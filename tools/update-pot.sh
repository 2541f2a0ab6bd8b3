#!/usr/bin/env bash
# Makes the message catalogue template, po/sonabar.pot, from what the program
# shows: the texts the sources mark with N_ (the string table, the boxes, the
# layer's, the help viewer's), the dialog templates' and menus' texts (written
# by the build's tools/sonabar_resource_texts) and the desktop entry's and
# metainfo's.  Each entry says where its text shows.
#   tools/update-pot.sh [BUILD_DIR [OUTPUT]]   (defaults: build, po/sonabar.pot)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$top/build}")"
out="$(realpath -m "${2:-$top/po/sonabar.pot}")"
cd "$top"

texts="$build/tools/sonabar_resource_texts"
if [ ! -x "$texts" ]; then
  echo "update-pot.sh: $texts is missing; build first" >&2
  exit 1
fi
version="$(sed -n 's/^project(sonabar VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

header() {
  cat <<HEADER
msgid ""
msgstr ""
"Content-Type: text/plain; charset=UTF-8\n"
"Content-Transfer-Encoding: 8bit\n"

HEADER
}

# The templates and the menus first, in the order the windows hold them.
{ header; "$texts"; } >"$work/resources.pot"

# Every source file, in a stable order; N_ is the one mark.
find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort >"$work/sources"
xgettext --language=C++ --from-code=UTF-8 --keyword= --keyword=N_ \
  --add-comments=Translators: --files-from="$work/sources" -o "$work/sources.pot"

xgettext --language=Desktop --from-code=UTF-8 packaging/sonabar.desktop.in \
  -o "$work/desktop.pot"
xgettext --its=/usr/share/gettext/its/metainfo.its --from-code=UTF-8 \
  packaging/org.sonabar.sonabar.metainfo.xml.in -o "$work/metainfo.pot"

msgcat --no-wrap "$work/resources.pot" "$work/sources.pot" "$work/desktop.pot" \
  "$work/metainfo.pot" -o "$work/all.pot"

# Entries whose source says nothing of where they show get the note of their
# file; then the header a translator starts from.
awk -v version="$version" '
  BEGIN {
    RS = ""; ORS = "\n\n"
    note["mci_errors.cpp"] = "An error of the sound devices, shown in a box."
    note["sonabar.desktop.in"] = "The desktop menu entry of the program: its kind, its comment or its search words (keep the semicolons)."
    note["metainfo.xml.in"] = "The description of the program in software centres (AppStream metainfo)."
  }
  NR == 1 {
    print "# Sonabar'"'"'s messages: every text the program, its platform layer and its help\n" \
          "# viewer show, and the desktop entry'"'"'s and metainfo'"'"'s.  Made by\n" \
          "# tools/update-pot.sh; see README.md, Translating.\n" \
          "#, fuzzy\n" \
          "msgid \"\"\n" \
          "msgstr \"\"\n" \
          "\"Project-Id-Version: sonabar " version "\\n\"\n" \
          "\"Report-Msgid-Bugs-To: \\n\"\n" \
          "\"Language-Team: \\n\"\n" \
          "\"Language: \\n\"\n" \
          "\"MIME-Version: 1.0\\n\"\n" \
          "\"Content-Type: text/plain; charset=UTF-8\\n\"\n" \
          "\"Content-Transfer-Encoding: 8bit\\n\"\n" \
          "\"Plural-Forms: nplurals=INTEGER; plural=EXPRESSION;\\n\""
    next
  }
  {
    # msgcat marks which input each note of a merged entry came from.
    gsub(/(^|\n)#\. #-#-#-#-#  [^\n]*  #-#-#-#-#/, "")
    sub(/^\n/, "")
    if ($0 ~ /(^|\n)msgid "Sonabar"\n/)
      $0 = "#. The program'"'"'s name.\n" $0
    if ($0 !~ /(^|\n)#\. /)
      for (file in note)
        if ($0 ~ ("#: [^\n]*" file)) {
          $0 = "#. " note[file] "\n" $0
          break
        }
    print
  }
' "$work/all.pot" >"$work/final.pot"
msgcat --no-wrap "$work/final.pot" -o "$work/checked.pot" # it must read back whole
mv "$work/final.pot" "$out"

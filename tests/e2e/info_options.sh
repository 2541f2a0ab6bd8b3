# --help and --version, as the only argument, print to standard output and end
# with 0 before anything needs a display; with any other command line the
# arguments are files and nothing is printed.
#   info_options.sh SONABAR VERSION
set -uo pipefail
sonabar="$1"
version="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

# arguments | exit code | first line of standard output ("" for none)
cases=(
  "--help|0|Usage: sonabar [FILE]"
  "--version|0|sonabar $version"
  "--help extra.wav|1|"
  "extra.wav --version|1|"
  "--HELP|1|"
  "-h|1|"
)
for c in "${cases[@]}"; do
  IFS='|' read -r args want_code want_line <<<"$c"
  # No display at all: the options must not need one, and a file must.
  read -ra words <<<"$args"
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$sonabar" "${words[@]}" \
    >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" = "$want_code" ] || fail "'$args': exit code $code, not $want_code ($(cat "$work/err"))"
  line="$(head -n1 "$work/out")"
  [ "$line" = "$want_line" ] || fail "'$args': printed '$line', not '$want_line'"
done
# A display that cannot be opened is a message and exit code 1, not a crash.
env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=":65000" "$sonabar" >"$work/out" 2>"$work/err"
code=$?
[ "$code" = 1 ] || fail "an unopenable display: exit code $code ($(cat "$work/err"))"
grep -q 'cannot open the display ":65000"' "$work/err" || fail "no word of the display: $(cat "$work/err")"
# The help names every option; neither option writes to standard error.
env -u DISPLAY "$sonabar" --help >"$work/out" 2>"$work/err"
grep -q -- '--version' "$work/out" || fail "--help does not name --version"
grep -qxF 'FILE, a .WAV, .MID, .RMI, .FLAC, .OGG, .OGA, .OPUS or .MP3 file, is played at start.' "$work/out" ||
  fail "--help does not name the files it plays: $(cat "$work/out")"
[ ! -s "$work/err" ] || fail "--help wrote to standard error: $(cat "$work/err")"
# A text that cannot be written is no success.
env -u DISPLAY "$sonabar" --version >/dev/full 2>/dev/null && fail "--version to a full disk ended with 0"
echo "ok"

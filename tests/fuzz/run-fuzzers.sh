#!/usr/bin/env bash
# Runs every libFuzzer target of a build for half a minute each; fails on a
# crash or a hang.  Builds nothing: configure BUILD_DIR with
# -DSONABAR_FUZZERS=ON -DCMAKE_CXX_COMPILER=clang++ and build it first.
# Each target starts from its seeds in corpus/, so a short run goes as deep
# as a long one from scratch would: corpus/help/found is what long runs of
# fuzz_help_file reached (a set-cover merge of their inputs of up to 300
# bytes), and help.dict gives it the words of the format.
# Usage: tests/fuzz/run-fuzzers.sh BUILD_DIR [SECONDS]
set -euo pipefail

build=${1:?usage: run-fuzzers.sh BUILD_DIR [SECONDS]}
seconds=${2:-30}
here=$(cd "$(dirname "$0")" && pwd)

shopt -s nullglob
targets=("$build"/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
    echo "run-fuzzers: no fuzz targets in $build/fuzz" >&2
    exit 1
fi

# The leaks of system libraries the suite already knows (libsndfile's on a
# damaged Ogg file) are not the fuzzers' finds.
export LSAN_OPTIONS="suppressions=$here/../lsan.supp:print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for target in "${targets[@]}"; do
    name=$(basename "$target")
    corpus="$work/$name"
    mkdir -p "$corpus"
    seeds=()
    options=()
    case $name in
    fuzz_mci_parse) seeds=("$here/corpus/mci") ;;
    fuzz_midi_file)
        seeds=("$here/corpus/midi")
        # The generated sample songs, when the samples were built.
        for f in "$build"/samples/*.MID "$build"/samples/*.RMI; do cp "$f" "$corpus/"; done ;;
    fuzz_wave)
        seeds=("$here/corpus/wave")
        for f in "$build"/samples/*.WAV; do cp "$f" "$corpus/"; done ;;
    fuzz_waveaudio) seeds=("$build/fuzz/seeds/waveaudio") ;;
    fuzz_help_file)
        seeds=("$here/corpus/help")
        options=(-dict="$here/help.dict") ;;
    fuzz_play_list_file) seeds=("$here/corpus/playlist") ;;
    fuzz_profile) seeds=("$here/corpus/profile") ;;
    esac
    echo "run-fuzzers: $name for ${seconds}s"
    if ! "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 "${options[@]}" \
        -artifact_prefix="$work/$name-" -print_final_stats=1 "$corpus" "${seeds[@]}" \
        >"$work/$name.log" 2>&1; then
        echo "run-fuzzers: $name FAILED" >&2
        tail -n 40 "$work/$name.log" >&2
        for crash in "$work/$name"-*; do
            cp "$crash" "$build/fuzz/" && echo "run-fuzzers: input kept in $build/fuzz/$(basename "$crash")" >&2
        done
        status=1
    else
        grep -E "stat::number_of_executed_units" "$work/$name.log" || true
    fi
done
exit $status

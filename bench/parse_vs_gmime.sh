#!/bin/sh
# ParseMessageFile against GMime 3 on the very same article files, one run:
# parse_bench writes the corpus (plain-text articles; a mix of multipart and
# attachment articles) and times the newsreader's parser, then a small C
# program built here against gmime-3.0 parses the same files.
# Usage: bench/parse_vs_gmime.sh BUILD_DIR
set -eu
BUILD=${1:-build}
HERE=$(dirname "$0")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT INT TERM

echo "-- Halbrek Tidora ParseMessageFile (articles/s by processor time; Time column is wall clock)"
"$BUILD/bench/parse_bench" --corpus="$WORK/corpus" --benchmark_counters_tabular=true

if ! pkg-config --exists gmime-3.0; then
    echo "-- GMime 3 not installed (libgmime-3.0-dev): its side is skipped"
    exit 0
fi
# shellcheck disable=SC2046
cc -O2 -o "$WORK/gmime_parse" "$HERE/gmime_parse.c" $(pkg-config --cflags --libs gmime-3.0)
echo "-- GMime $(pkg-config --modversion gmime-3.0), same files"
"$WORK/gmime_parse" "GMime, plain articles" "$WORK/corpus/plain"
"$WORK/gmime_parse" "GMime, mixed articles" "$WORK/corpus/mixed"

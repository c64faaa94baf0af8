#!/bin/sh
# Runs every fuzz target for a bounded time each, with its corpus kept in
# build-fuzz/corpus/<name>. Fails when a target finds a crash, hang or leak.
set -eu
BUILD=${1:-build-fuzz}
SECONDS_EACH=${2:-60}
for f in "$BUILD"/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus="$BUILD/corpus/$name"
    mkdir -p "$corpus"
    seeds="fuzz/seeds/${name#fuzz_}"
    echo "== $name for ${SECONDS_EACH}s"
    if [ -d "$seeds" ]; then
        "$f" -max_total_time="$SECONDS_EACH" -rss_limit_mb=1024 -timeout=10 "$corpus" "$seeds"
    else
        "$f" -max_total_time="$SECONDS_EACH" -rss_limit_mb=1024 -timeout=10 "$corpus"
    fi
done

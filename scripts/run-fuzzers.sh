#!/bin/sh
# Runs the fuzz targets for a bounded time each, with their corpus kept in
# build-fuzz/corpus/<name>: every target, or those whose name matches the
# grep pattern FILTER. Fails at the first target that finds a crash, a hang,
# a leak or any sanitizer report.
#   scripts/run-fuzzers.sh [BUILD] [SECONDS_EACH] [FILTER]
set -eu
BUILD=${1:-build-fuzz}
SECONDS_EACH=${2:-60}
FILTER=${3:-}
# Reports that a sanitizer could recover from stop the run all the same.
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export ASAN_OPTIONS="halt_on_error=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
ran=0
for f in "$BUILD"/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    if [ -n "$FILTER" ] && ! echo "$name" | grep -q -- "$FILTER"; then continue; fi
    corpus="$BUILD/corpus/$name"
    mkdir -p "$corpus"
    seeds="fuzz/seeds/${name#fuzz_}"
    echo "== $name for ${SECONDS_EACH}s"
    if [ -d "$seeds" ]; then
        "$f" -max_total_time="$SECONDS_EACH" -rss_limit_mb=1024 -timeout=10 "$corpus" "$seeds"
    else
        "$f" -max_total_time="$SECONDS_EACH" -rss_limit_mb=1024 -timeout=10 "$corpus"
    fi
    ran=$((ran + 1))
done
if [ "$ran" -eq 0 ]; then
    echo "no fuzz target in $BUILD/fuzz${FILTER:+ matches $FILTER}" >&2
    exit 1
fi

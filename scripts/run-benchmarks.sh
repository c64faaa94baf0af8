#!/bin/sh
# Runs every benchmark program and bench script, printing their figures.
# Figures only: nothing here fails on speed.
set -eu
BUILD=${1:-build}
# The programs restart themselves with malloc on huge pages; the benchmark
# programs get the same heap from the environment.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1"
# The window benchmarks need no screen.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
for b in "$BUILD"/bench/*_bench; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_counters_tabular=true
done
for s in bench/*.sh; do
    [ -f "$s" ] || continue
    echo "== $(basename "$s")"
    sh "$s" "$BUILD"
done

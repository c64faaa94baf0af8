#!/bin/sh
# Runs every benchmark program and bench script, printing their figures, and
# then the headline figures again as one table: each beside its peer
# measured in the same run (raw pull, GNU uudecode, sabyenc ...), with the
# goal and the one-minute load average at the time it was taken (the
# machine may be shared). Figures only: nothing here fails on speed.
#
#   run-benchmarks.sh [BUILD [PATTERN]]
#
# PATTERN (grep -E, default all) picks the programs and scripts by name,
# e.g. 'cli_compress|ui_message_list'.
set -eu
BUILD=${1:-build}
PATTERN=${2:-.}
SRC=$(cd "$(dirname "$0")/.." && pwd)
# The programs restart themselves with malloc on huge pages; the benchmark
# programs get the same heap from the environment.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1"
# The window benchmarks need no screen.
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
# The scripts (bench/lib/table.sh) and programs add their rows here.
TIDORA_BENCH_TABLE=$(mktemp "${TMPDIR:-/tmp}/tidora-bench-table.XXXXXX")
export TIDORA_BENCH_TABLE
trap 'rm -f "$TIDORA_BENCH_TABLE"' EXIT

picked() { basename "$1" | grep -Eq -- "$PATTERN"; }

print_table() {
    awk -F '\t' '
        BEGIN { split("figure|value|peer|peer value|goal|load", head, "|") }
        { rows[NR] = $0; for (i = 1; i <= 6; i++) if (length($i) > w[i]) w[i] = length($i) }
        END {
            for (i = 1; i <= 6; i++) if (length(head[i]) > w[i]) w[i] = length(head[i])
            line(head)
            for (i = 1; i <= 6; i++) { dash[i] = sprintf("%" w[i] "s", ""); gsub(/ /, "-", dash[i]) }
            line(dash)
            for (r = 1; r <= NR; r++) { split(rows[r], cell, "\t"); line(cell) }
        }
        function line(cell,   i, text) {
            text = ""
            for (i = 1; i <= 6; i++) text = text sprintf("%-" w[i] "s", cell[i]) (i < 6 ? " | " : "")
            sub(/ +$/, "", text)
            print text
        }' "$TIDORA_BENCH_TABLE"
}

echo "load at the start:$(uptime | sed 's/.*load/ load/')"
for b in "$BUILD"/bench/*_bench; do
    [ -x "$b" ] && picked "$b" || continue
    echo "== $(basename "$b")"
    "$b" --benchmark_counters_tabular=true
done
for s in "$SRC"/bench/*.sh; do
    [ -f "$s" ] && picked "$s" || continue
    echo "== $(basename "$s")"
    sh "$s" "$BUILD"
done
echo
echo "== the figures in one table (load: the one-minute average when each was taken)"
print_table
echo "load at the end:$(uptime | sed 's/.*load/ load/')"

# Shared by the bench scripts: sourced, not run. scripts/run-benchmarks.sh
# sets TIDORA_BENCH_TABLE to a file and prints what the scripts add to it as
# one table at the end; run alone, a script adds nothing.
#
#   bench_row FIGURE VALUE PEER PEER-VALUE [GOAL]
#                         one row: the figure, its peer measured in the same
#                         run, the goal (if any); the one-minute load average
#                         is taken at the time of the row

bench_row() {
    [ -n "${TIDORA_BENCH_TABLE:-}" ] || return 0
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$2" "$3" "$4" "${5:-}" \
        "$(cut -d' ' -f1 /proc/loadavg)" >>"$TIDORA_BENCH_TABLE"
}

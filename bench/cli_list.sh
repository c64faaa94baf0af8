#!/bin/sh
# tidora-cli "list" of the 200,000-article group of the local INN bench
# server, threaded and binary: seconds and peak resident memory of the whole
# command (read the store, build the view, print every row), best of three.
# The headers are fetched into a fresh data directory first (not timed).
# Then stores of a million headers, written straight to disk, are listed the
# same way (TIDORA_BENCH_MILLION sets the count).
# Figures only: nothing here fails on speed.
#
# The server and its filled spool are the NNTP benchmark's
# (/var/tmp/tidora-bench-inn); nntp_bench fills the group the first time.
set -eu
NAME=cli_list
BUILD=${1:-build}
SRC=$(cd "$(dirname "$0")/.." && pwd)
GROUP=tidora.bench
RUNS=3
. "$SRC/bench/lib/inn-bench.sh"
. "$SRC/bench/lib/table.sh"

inn_bench_require /usr/bin/time
inn_bench_fill
inn_bench_start

DATA=$WORK/data
inn_bench_account "$DATA" "$GROUP"
"$CLI" --data-dir "$DATA" headers fetch bench "$GROUP" >/dev/null 2>"$WORK/err" ||
    { cat "$WORK/err" >&2; exit 1; }
# The listing needs no server.
inn_bench_stop

# Prints "wall-seconds cpu-seconds peak-MB rows peak-KB" of the best of $RUNS runs
# (by wall time) of list with the given options. The CPU time (user + system)
# is the steadier figure on a busy machine.
best_list() {
    best="" cpu="" peak=0 rows=""
    for run in $(seq "$RUNS"); do
        /usr/bin/time -f "%e %U %S %M" -o "$WORK/time" \
            "$CLI" --data-dir "$DATA" list bench "$GROUP" "$@" >"$WORK/out" 2>"$WORK/err" ||
            { cat "$WORK/err" >&2; exit 1; }
        read -r took user system kb <"$WORK/time"
        if [ -z "$best" ] || awk "BEGIN { exit !($took < $best) }"; then
            best=$took
            cpu=$(awk "BEGIN { print $user + $system }")
        fi
        [ "$kb" -gt "$peak" ] && peak=$kb
        rows=$(wc -l <"$WORK/out")
    done
    printf '%s %s %.0f %s %s\n' "$best" "$cpu" "$(awk "BEGIN { print $peak / 1024 }")" "$rows" "$peak"
}

# Prints the figures of a list; keeps them in WALL, CPU and PEAK_KB.
show() {
    label=$1
    shift
    set -- $(best_list "$@")
    printf '%-34s %7s s wall %6s s cpu   peak %5s MB   %7s rows\n' "$label" "$1" "$2" "$3" "$4"
    WALL=$1 CPU=$2 PEAK_KB=$5
}

# A table row of the last list of $MILLION headers.
million_row() {
    bench_row "$(echo "$MILLION" | sed ':a; s/\B[0-9]\{3\}\>/,&/; ta')-header open, $1 (tidora-cli list)" \
        "$WALL s ($CPU s cpu), $(awk "BEGIN { printf \"%.0f\", $PEAK_KB * 1024 / $MILLION }") B/header" \
        "-" "-" "$2"
}

echo "group $GROUP: every header of the group, listed by tidora-cli (best of $RUNS; peak RSS is the largest seen)"
show "list (threaded)"
show "list (threaded, --format json)" --format json
show "list --binary" --binary
show "list --binary --incomplete" --binary --incomplete

# A million headers: stores written straight to disk (no server) in the
# shapes of the window benchmark, listed threaded and binary.
MILLION=${TIDORA_BENCH_MILLION:-1000000}
python3 "$SRC/bench/lib/make_store.py" "$DATA/News/bench/tidora.bench.threads.mdx" "$MILLION"
python3 "$SRC/bench/lib/make_store.py" "$DATA/News/bench/tidora.bench.series.mdx" "$MILLION" series
echo "$MILLION headers written straight into stores (best of $RUNS)"
GROUP=tidora.bench.threads
show "list (threaded)"
million_row threaded "under 1.0 s, 400 B/header (aim 250)"
GROUP=tidora.bench.series
show "list --binary" --binary
million_row binary "under 0.5 s"

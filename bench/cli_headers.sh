#!/bin/sh
# tidora-cli "headers fetch" of the 200,000-article group of the local INN
# bench server, from an empty store to done, side by side with a raw XOVER
# pull of the same range (send the command, read to the end line, no
# parsing) in the same run. Best of three each, in seconds. Figures only:
# nothing here fails on speed.
#
# The server and its filled spool are the NNTP benchmark's
# (/var/tmp/tidora-bench-inn, or TIDORA_BENCH_INN_DIR); nntp_bench fills the
# group the first time. TIDORA_BENCH_ARTICLES asks nntp_bench for a smaller
# group.
set -eu
NAME=cli_headers
BUILD=${1:-build}
SRC=$(cd "$(dirname "$0")/.." && pwd)
GROUP=tidora.bench
RUNS=3
. "$SRC/bench/lib/inn-bench.sh"

inn_bench_require /usr/bin/time
inn_bench_fill
inn_bench_start

# Prints "seconds megabytes articles" of the best of $RUNS raw XOVER pulls.
raw_pull() { python3 "$SRC/bench/lib/raw_pull.py" "$INN_HOST" "$INN_READER_PORT" "$GROUP" "$RUNS" xover; }

# Prints the seconds of the best of $RUNS fetches, each into an empty store,
# the CPU seconds (user + system) of that run, its peak resident memory in
# MB and the CLI's closing status. The CPU time is the steadier figure on a
# busy machine.
cli_fetch() {
    best="" cpu="" peak=""
    for run in $(seq "$RUNS"); do
        data="$WORK/data$run"
        inn_bench_account "$data" "$GROUP"
        /usr/bin/time -f "%e %U %S %M" -o "$WORK/time" \
            "$CLI" --data-dir "$data" headers fetch bench "$GROUP" >"$WORK/out" 2>"$WORK/err" ||
            { cat "$WORK/err" >&2; exit 1; }
        read -r took user system kb <"$WORK/time"
        if [ -z "$best" ] || awk "BEGIN { exit !($took < $best) }"; then
            best=$took
            cpu=$(awk "BEGIN { print $user + $system }")
            peak=$(awk "BEGIN { printf \"%.0f\", $kb / 1024 }")
        fi
        rm -rf "$data"
    done
    printf '%s %s %s %s\n' "$best" "$cpu" "$peak" "$(cat "$WORK/out")"
}

set -- $(raw_pull)
raw=$1 megabytes=$2 records=$3
set -- $(cli_fetch)
cli=$1 cpu=$2 peak=$3
shift 3
status="$*"
echo "group $GROUP: $records articles, $megabytes MB of overview"
printf '%-36s %8s s\n' "raw XOVER pull (best of $RUNS)" "$raw"
printf '%-36s %8s s   (%s s cpu, peak %s MB; %s)\n' "tidora-cli headers fetch (best of $RUNS)" \
    "$cli" "$cpu" "$peak" "$status"
printf '%-36s %8.2fx   (goal: 1.5x or less)\n' "ratio" "$(awk "BEGIN { print $cli / $raw }")"

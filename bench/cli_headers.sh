#!/bin/sh
# tidora-cli "headers fetch" of the 200,000-article group of the local INN
# bench server, from an empty store to done, in pairs with a raw XOVER pull
# of the same range (send the command, read to the end line, no parsing).
# The two of a pair run one after the other, in turns first, so that both
# meet the same load; the figures are the medians over the pairs. Figures
# only: nothing here fails on speed.
#
# The fetch's wall time is the whole process (start, GROUP, XOVER, store);
# the raw pull's is the XOVER alone. The CPU figures are the fetch process's
# user + system time and the raw pull's own (without the interpreter's start).
#
# The server and its filled spool are the NNTP benchmark's
# (/var/tmp/tidora-bench-inn, or TIDORA_BENCH_INN_DIR); nntp_bench fills the
# group the first time. TIDORA_BENCH_ARTICLES asks nntp_bench for a smaller
# group; TIDORA_BENCH_PAIRS sets the number of pairs (default 7).
set -eu
NAME=cli_headers
BUILD=${1:-build}
SRC=$(cd "$(dirname "$0")/.." && pwd)
GROUP=tidora.bench
PAIRS=${TIDORA_BENCH_PAIRS:-7}
. "$SRC/bench/lib/inn-bench.sh"
. "$SRC/bench/lib/table.sh"

inn_bench_require /usr/bin/time
inn_bench_fill
inn_bench_start

# Prints "seconds megabytes articles cpu-seconds" of one raw XOVER pull.
raw_pull() { python3 "$SRC/bench/lib/raw_pull.py" "$INN_HOST" "$INN_READER_PORT" "$GROUP" 1 xover; }

# Prints "seconds cpu-seconds peak-MB" of one fetch into an empty store;
# the CLI's closing status goes to $WORK/status.
cli_fetch() {
    data="$WORK/data"
    inn_bench_account "$data" "$GROUP"
    /usr/bin/time -f "%e %U %S %M" -o "$WORK/time" \
        "$CLI" --data-dir "$data" headers fetch bench "$GROUP" >"$WORK/status" 2>"$WORK/err" ||
        { cat "$WORK/err" >&2; exit 1; }
    read -r took user system kb <"$WORK/time"
    rm -rf "$data"
    awk "BEGIN { printf \"%s %.2f %.0f\\n\", $took, $user + $system, $kb / 1024 }"
}

# The median of the numbers on standard input.
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$WORK/pairs"
for pair in $(seq "$PAIRS"); do
    if [ $((pair % 2)) -eq 1 ]; then
        set -- $(raw_pull) $(cli_fetch)
    else
        set -- $(cli_fetch) && fetch="$*" && set -- $(raw_pull) $fetch
    fi
    # raw-seconds megabytes articles raw-cpu fetch-seconds fetch-cpu peak
    echo "$*" >>"$WORK/pairs"
done

read -r _ megabytes records _ _ _ _ <"$WORK/pairs"
column() { awk "{ print \$$1 }" "$WORK/pairs" | median; }
ratio() { awk "{ print \$$1 / \$$2 }" "$WORK/pairs" | median; }
echo "group $GROUP: $records articles, $megabytes MB of overview; $PAIRS pairs, medians"
awk '{ printf "  pair %d: raw %s s (%s cpu), fetch %s s (%s cpu, %s MB)\n", NR, $1, $4, $5, $6, $7 }' "$WORK/pairs"
printf '%-34s %8s s   (%s s cpu)\n' "raw XOVER pull" "$(column 1)" "$(column 4)"
printf '%-34s %8s s   (%s s cpu, peak %s MB; %s)\n' "tidora-cli headers fetch" \
    "$(column 5)" "$(column 6)" "$(column 7)" "$(cat "$WORK/status")"
printf '%-34s %8.2fx   (goal: 1.2x or less)\n' "fetch / raw pull, wall" "$(ratio 5 1)"
printf '%-34s %8.2fx   (goal: under 2x)\n' "fetch / raw pull, cpu" "$(ratio 6 4)"
bench_row "200,000-header fetch into an empty store" "$(column 5) s, peak $(column 7) MB" \
    "raw XOVER pull" "$(column 1) s" "1.2x the pull: $(printf %.2f "$(ratio 5 1)")x"
bench_row "  its processor time" "$(column 6) s" "raw XOVER pull" "$(column 4) s" "under 2x: $(printf %.2f "$(ratio 6 4)")x"

#!/bin/sh
# tidora-cli "list" of the 200,000-article group of the local INN bench
# server, threaded and binary: seconds and peak resident memory of the whole
# command (read the store, build the view, print every row), best of three.
# The headers are fetched into a fresh data directory first (not timed).
# Figures only: nothing here fails on speed.
#
# The server and its filled spool are the NNTP benchmark's
# (/var/tmp/tidora-bench-inn); nntp_bench fills the group the first time.
set -eu
BUILD=${1:-build}
SRC=$(cd "$(dirname "$0")/.." && pwd)
CLI=$BUILD/src/tidora-cli
INN_DIR=/var/tmp/tidora-bench-inn
LOCK=/var/tmp/tidora-bench-inn.lock
GROUP=tidora.bench
RUNS=3

[ -x /usr/lib/news/bin/innd ] || { echo "cli_list: INN 2 is not installed; skipped"; exit 0; }
[ -x "$CLI" ] || { echo "cli_list: $CLI is not built; skipped"; exit 0; }
[ -x /usr/bin/time ] || { echo "cli_list: /usr/bin/time is not installed; skipped"; exit 0; }

# Fills the group once (it starts and stops the server itself, under the lock).
if [ -x "$BUILD/bench/nntp_bench" ]; then
    "$BUILD/bench/nntp_bench" --benchmark_filter='^$' >/dev/null
fi

# Every user of the shared instance holds the lock while it uses it.
exec 9>"$LOCK"
flock 9
"$SRC/scripts/inn-test-server.sh" start "$INN_DIR" >/dev/null
WORK=$(mktemp -d /tmp/tidora-cli-list-XXXXXX)
trap '"$SRC/scripts/inn-test-server.sh" stop "$INN_DIR"; rm -rf "$WORK"' EXIT
. "$INN_DIR/server.env"

DATA=$WORK/data
"$CLI" --data-dir "$DATA" account add bench --server "$INN_HOST" --port "$INN_READER_PORT" >/dev/null
# The settings file has CR LF line ends.
sed -i "s/^\\[Server\\]\r\$/[Server]\r\nDownloadLimitExists=0\r/" "$DATA/News/bench/Settings.ini"
"$CLI" --data-dir "$DATA" subscribe bench "$GROUP" >/dev/null
"$CLI" --data-dir "$DATA" headers fetch bench "$GROUP" >/dev/null 2>"$WORK/err" ||
    { cat "$WORK/err" >&2; exit 1; }
"$SRC/scripts/inn-test-server.sh" stop "$INN_DIR" >/dev/null
trap 'rm -rf "$WORK"' EXIT
flock -u 9

# Prints "wall-seconds cpu-seconds peak-MB rows" of the best of $RUNS runs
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
    printf '%s %s %.0f %s\n' "$best" "$cpu" "$(awk "BEGIN { print $peak / 1024 }")" "$rows"
}

show() {
    label=$1
    shift
    set -- $(best_list "$@")
    printf '%-34s %7s s wall %6s s cpu   peak %5s MB   %7s rows\n' "$label" "$1" "$2" "$3" "$4"
}

echo "group $GROUP: every header of the group, listed by tidora-cli (best of $RUNS; peak RSS is the largest seen)"
show "list (threaded)"
show "list (threaded, --format json)" --format json
show "list --binary" --binary
show "list --binary --incomplete" --binary --incomplete

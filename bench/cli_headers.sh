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
BUILD=${1:-build}
SRC=$(cd "$(dirname "$0")/.." && pwd)
CLI=$BUILD/src/tidora-cli
INN_DIR=${TIDORA_BENCH_INN_DIR:-/var/tmp/tidora-bench-inn}
GROUP=tidora.bench
RUNS=3

[ -x /usr/lib/news/bin/innd ] || { echo "cli_headers: INN 2 is not installed; skipped"; exit 0; }
[ -x "$CLI" ] || { echo "cli_headers: $CLI is not built; skipped"; exit 0; }

# Fills the group once (it starts and stops the server itself).
if [ -x "$BUILD/bench/nntp_bench" ] && [ -z "${TIDORA_BENCH_INN_DIR:-}" ]; then
    "$BUILD/bench/nntp_bench" --benchmark_filter='^$' >/dev/null
fi
"$SRC/scripts/inn-test-server.sh" start "$INN_DIR" >/dev/null
WORK=$(mktemp -d /tmp/tidora-cli-bench-XXXXXX)
trap '"$SRC/scripts/inn-test-server.sh" stop "$INN_DIR"; rm -rf "$WORK"' EXIT
. "$INN_DIR/server.env"

# Prints the seconds of the best of $RUNS raw pulls and the record count.
raw_pull() {
    python3 - "$INN_HOST" "$INN_READER_PORT" "$GROUP" "$RUNS" <<'PY'
import socket, sys, time
host, port, group, runs = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4])
s = socket.create_connection((host, port))
f = s.makefile("rb")
f.readline()
s.sendall(("GROUP %s\r\n" % group).encode())
_, count, low, high = f.readline().decode().split()[:4]
best, size = None, 0
for _ in range(runs):
    start = time.perf_counter()
    s.sendall(("XOVER %s-%s\r\n" % (low, high)).encode())
    tail, size = b"", 0
    while not tail.endswith(b"\r\n.\r\n"):
        chunk = s.recv(1 << 16)
        if not chunk:
            sys.exit("the server closed the connection")
        size += len(chunk)
        tail = (tail + chunk)[-5:]
    took = time.perf_counter() - start
    best = took if best is None or took < best else best
print("%.3f %s %.1f" % (best, count, size / 1048576))
PY
}

now() { date +%s.%N; }

# Prints the seconds of the best of $RUNS fetches, each into an empty store.
cli_fetch() {
    best=""
    for run in $(seq "$RUNS"); do
        data="$WORK/data$run"
        "$CLI" --data-dir "$data" account add bench --server "$INN_HOST" \
            --port "$INN_READER_PORT" >/dev/null
        # No download limit: the whole group is fetched (the file ends lines with CR LF).
        sed -i 's/^\[Server\]\r$/[Server]\r\nDownloadLimitExists=0\r/' "$data/News/bench/Settings.ini"
        "$CLI" --data-dir "$data" subscribe bench "$GROUP" >/dev/null
        start=$(now)
        "$CLI" --data-dir "$data" headers fetch bench "$GROUP" >"$WORK/out" 2>"$WORK/err" ||
            { cat "$WORK/err" >&2; exit 1; }
        took=$(awk "BEGIN { print $(now) - $start }")
        if [ -z "$best" ] || awk "BEGIN { exit !($took < $best) }"; then best=$took; fi
        rm -rf "$data"
    done
    printf '%.3f %s\n' "$best" "$(cat "$WORK/out")"
}

set -- $(raw_pull)
raw=$1 records=$2 megabytes=$3
set -- $(cli_fetch)
cli=$1
shift
status="$*"
echo "group $GROUP: $records articles, $megabytes MB of overview"
printf '%-36s %8s s\n' "raw XOVER pull (best of $RUNS)" "$raw"
printf '%-36s %8s s   (%s)\n' "tidora-cli headers fetch (best of $RUNS)" "$cli" "$status"
printf '%-36s %8.2fx   (goal: 1.5x or less)\n' "ratio" "$(awk "BEGIN { print $cli / $raw }")"

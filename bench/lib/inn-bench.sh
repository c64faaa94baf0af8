# Shared by the bench scripts that use the local INN bench server: sourced,
# not run. The instance lives in /var/tmp/tidora-bench-inn (or
# TIDORA_BENCH_INN_DIR) and is shared with nntp_bench, which fills its groups
# the first time. Every user of the instance holds an exclusive flock on
# INN_DIR.lock from before it starts the server until after it stops it.
#
# The sourcing script sets NAME (for its messages), BUILD and SRC, then calls:
#   inn_bench_require [PROGRAM...]
#                         exits with "skipped" when INN, tidora-cli or one of
#                         the named programs is missing
#   inn_bench_fill        lets nntp_bench fill the groups (it takes the lock itself)
#   inn_bench_start       takes the lock, starts the server, makes the work
#                         directory $WORK and reads server.env (INN_HOST,
#                         INN_READER_PORT, INN_FEED_PORT ...); at exit the
#                         server is stopped and $WORK removed
#   inn_bench_stop        stops the server and gives the lock back early; $WORK
#                         stays until exit

INN_DIR=${TIDORA_BENCH_INN_DIR:-/var/tmp/tidora-bench-inn}
INN_LOCK=$INN_DIR.lock
CLI=$BUILD/src/tidora-cli
INN_RUNNING=

inn_bench_require() {
    [ -x /usr/lib/news/bin/innd ] || { echo "$NAME: INN 2 is not installed; skipped"; exit 0; }
    [ -x "$CLI" ] || { echo "$NAME: $CLI is not built; skipped"; exit 0; }
    for program in "$@"; do
        [ -x "$program" ] || { echo "$NAME: $program is not installed; skipped"; exit 0; }
    done
}

inn_bench_fill() {
    # A directory of the caller's own is filled by the caller.
    [ -z "${TIDORA_BENCH_INN_DIR:-}" ] || return 0
    if [ -x "$BUILD/bench/nntp_bench" ]; then
        "$BUILD/bench/nntp_bench" --benchmark_list_tests=true >/dev/null
    fi
}

inn_bench_cleanup() {
    [ -z "$INN_RUNNING" ] || "$SRC/scripts/inn-test-server.sh" stop "$INN_DIR" >/dev/null
    [ -z "${WORK:-}" ] || rm -rf "$WORK"
}

inn_bench_start() {
    exec 9>"$INN_LOCK"
    flock 9
    WORK=$(mktemp -d "/tmp/tidora-$NAME-XXXXXX")
    trap inn_bench_cleanup EXIT
    "$SRC/scripts/inn-test-server.sh" start "$INN_DIR" >/dev/null
    INN_RUNNING=1
    . "$INN_DIR/server.env"
}

inn_bench_stop() {
    "$SRC/scripts/inn-test-server.sh" stop "$INN_DIR" >/dev/null
    INN_RUNNING=
    flock -u 9
}

# A fresh data directory $1 with the account "bench" on the server, without
# a download limit (the settings file ends its lines with CR LF), subscribed
# to the group $2. A port $3 (a proxy's) replaces the server's reader port.
# The connection is not compressed unless $4 is "compressed": the raw pulls
# beside the fetches read plain bytes.
inn_bench_account() {
    inn_data=$1 inn_group=$2 inn_port=${3:-$INN_READER_PORT}
    inn_compression=--no-compression
    [ "${4:-}" != compressed ] || inn_compression=
    "$CLI" --data-dir "$inn_data" account add bench --server "$INN_HOST" --port "$inn_port" \
        $inn_compression >/dev/null
    sed -i 's/^\[Server\]\r$/[Server]\r\nDownloadLimitExists=0\r/' "$inn_data/News/bench/Settings.ini"
    "$CLI" --data-dir "$inn_data" subscribe bench "$inn_group" >/dev/null
}

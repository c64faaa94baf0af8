#!/bin/sh
# tidora-cli "headers fetch" of the 200,000-article group of the local INN
# bench server into an empty store, with the account's compression off and
# on, beside a raw XOVER pull of the same range (send the command, read to
# the end line, no parsing) and, when the server offers COMPRESS DEFLATE, a
# raw pull after it. First straight over loopback, then through a proxy
# that makes a link of 20 Mbit/s each way (TIDORA_BENCH_LINK_BITS), where
# the bytes on the wire decide.
#
# A round runs every contender once, each round starting with the next one,
# so that all meet the same load; the figures are the medians over the
# rounds (TIDORA_BENCH_PAIRS rounds over loopback, default 7;
# TIDORA_BENCH_SLOW_PAIRS over the slow link, default 3). The fetch's time
# is the whole process (start, GROUP, XOVER, store), the raw pull's the
# XOVER alone. Bytes each way are counted by the proxy: the throttling one
# on the slow link, one that only counts for a run of each contender over
# loopback (the loopback times are taken without it).
# Figures only: nothing here fails on speed.
#
# The link is a proxy (bench/lib/throttle_proxy.py) rather than tc: a qdisc
# on the loopback would slow every other user of this machine's loopback,
# and would need to be taken off again whatever happens to the script; the
# proxy touches only the connections made to it, and counts their bytes.
set -eu
NAME=cli_compress
BUILD=${1:-build}
SRC=$(cd "$(dirname "$0")/.." && pwd)
GROUP=tidora.bench
PAIRS=${TIDORA_BENCH_PAIRS:-7}
SLOW_PAIRS=${TIDORA_BENCH_SLOW_PAIRS:-3}
LINK_BITS=${TIDORA_BENCH_LINK_BITS:-20000000}
. "$SRC/bench/lib/inn-bench.sh"
. "$SRC/bench/lib/table.sh"

inn_bench_require /usr/bin/time /usr/bin/python3
inn_bench_fill
inn_bench_start

# The system's interpreter: asyncio is known to work there.
PYTHON=/usr/bin/python3
PROXIES=
stop_proxies() {
    for pid in $PROXIES; do kill "$pid" 2>/dev/null || :; done
    for pid in $PROXIES; do wait "$pid" 2>/dev/null || :; done
}
trap 'stop_proxies; inn_bench_cleanup' EXIT

# Starts a proxy to the reader port at $2 bits per second (0: no limit) and
# sets PORT_$1 to the port it listens on. The proxy does not hold the lock.
start_proxy() {
    "$PYTHON" "$SRC/bench/lib/throttle_proxy.py" "$INN_HOST" "$INN_READER_PORT" "$2" "$WORK/$1.state" 9>&- &
    PROXIES="$PROXIES $!"
    for _ in $(seq 400); do
        [ -s "$WORK/$1.state" ] && break
        sleep 0.05
    done
    [ -s "$WORK/$1.state" ] || { echo "$NAME: the proxy did not start" >&2; exit 1; }
    read -r port _ <"$WORK/$1.state"
    eval "PORT_$1=$port"
}

# Prints "to-server from-server" bytes the proxy $1 has passed, once every
# connection made to it has closed.
proxy_bytes() {
    for _ in $(seq 200); do
        read -r _ opened closed up down <"$WORK/$1.state"
        [ "$opened" -eq "$closed" ] && { echo "$up $down"; return; }
        sleep 0.05
    done
    echo "$NAME: a connection through the proxy did not close" >&2
    exit 1
}

# Does the server offer COMPRESS DEFLATE? (CAPABILITIES)
offers_deflate() {
    python3 - "$INN_HOST" "$INN_READER_PORT" <<'PY'
import socket, sys
s = socket.create_connection((sys.argv[1], int(sys.argv[2])))
f = s.makefile("rb")
f.readline()
s.sendall(b"CAPABILITIES\r\n")
offered = False
if f.readline().startswith(b"101"):
    for line in iter(f.readline, b".\r\n"):
        words = line.decode("latin-1").split()
        offered |= len(words) > 1 and words[0].upper() == "COMPRESS" and "DEFLATE" in words[1:]
sys.exit(0 if offered else 1)
PY
}

# One run of a contender ($1: raw, raw-deflate, off, on) to the port $2.
# Prints "seconds cpu-seconds peak-MB" (no peak for a raw pull, whose
# article count goes to $WORK/records); a fetch's log goes to $WORK/err.$1.
run_one() {
    case $1 in
    raw) raw_pull "$2" ;;
    raw-deflate) raw_pull "$2" deflate ;;
    off|on) cli_fetch "$@" ;;
    esac
}

raw_pull() {
    set -- $(python3 "$SRC/bench/lib/raw_pull.py" "$INN_HOST" "$1" "$GROUP" 1 xover ${2:-})
    echo "$3" >"$WORK/records"
    echo "$1 $4 -"
}

cli_fetch() {
    data="$WORK/data"
    if [ "$1" = on ]; then inn_bench_account "$data" "$GROUP" "$2" compressed
    else inn_bench_account "$data" "$GROUP" "$2"; fi
    /usr/bin/time -f "%e %U %S %M" -o "$WORK/time" \
        "$CLI" --data-dir "$data" headers fetch bench "$GROUP" >"$WORK/status" 2>"$WORK/err.$1" ||
        { cat "$WORK/err.$1" >&2; exit 1; }
    read -r took user system kb <"$WORK/time"
    rm -rf "$data"
    awk "BEGIN { printf \"%s %.2f %.0f\\n\", $took, $user + $system, $kb / 1024 }"
}

# Runs $ROUNDS rounds of the contenders to the port $1, through the proxy
# named $2 (or none), into $WORK/$3.<contender>: "seconds cpu peak up down".
rounds() {
    port=$1 proxy=$2 out=$3
    for c in $CONTENDERS; do : >"$WORK/$out.$c"; done
    count=$(echo $CONTENDERS | wc -w)
    for round in $(seq "$ROUNDS"); do
        i=0
        for c in $CONTENDERS $CONTENDERS; do
            i=$((i + 1))
            [ "$i" -gt $((round % count)) ] && [ "$i" -le $((round % count + count)) ] || continue
            before="0 0"
            [ -z "$proxy" ] || before=$(proxy_bytes "$proxy")
            figures=$(run_one "$c" "$port")
            bytes="0 0"
            [ -z "$proxy" ] || bytes=$(echo "$before $(proxy_bytes "$proxy")" | awk '{ print $3 - $1, $4 - $2 }')
            echo "$figures $bytes" >>"$WORK/$out.$c"
        done
    done
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
col() { awk "{ print \$$2 }" "$WORK/$1" | median; }
mb() { awk "BEGIN { printf \"%.1f\", $1 / 1048576 }"; }
kb() { awk "BEGIN { printf \"%.1f\", $1 / 1024 }"; }
# The median over the rounds of $1's seconds divided by $2's.
ratio() { printf %.2f "$(paste "$WORK/$1" "$WORK/$2" | awk '{ print $1 / $6 }' | median)"; }

CONTENDERS="raw off on"
if offers_deflate; then
    CONTENDERS="raw raw-deflate off on"
else
    echo "$NAME: the server does not offer COMPRESS DEFLATE: no compressed raw pull, and the fetch with compression on cannot compress"
fi
label() {
    case $1 in
    raw) echo "raw XOVER pull" ;;
    raw-deflate) echo "raw XOVER pull, COMPRESS DEFLATE" ;;
    off) echo "tidora-cli fetch, compression off" ;;
    on) echo "tidora-cli fetch, compression on" ;;
    esac
}

# Bytes of each contender over loopback, counted once.
start_proxy count 0
ROUNDS=1
rounds "$PORT_count" count bytes
ROUNDS=$PAIRS
rounds "$INN_READER_PORT" "" fast
start_proxy slow "$LINK_BITS"
ROUNDS=$SLOW_PAIRS
rounds "$PORT_slow" slow slow

records=$(cat "$WORK/records")
negotiated=$(grep -c 'COMPRESS' "$WORK/err.on" || :)
echo "group $GROUP: $records articles; medians of $PAIRS rounds over loopback, $SLOW_PAIRS over $((LINK_BITS / 1000000)) Mbit/s"
echo "  (the last fetch with compression on logged $negotiated line(s) naming COMPRESS)"
show() {
    what=$1 bytes=$2
    printf '  %-36s %8s %8s %8s %10s %10s\n' "" "wall s" "cpu s" "peak MB" "to server" "from srv"
    for c in $CONTENDERS; do
        printf '  %-36s %8s %8s %8s %10s %10s\n' "$(label "$c")" "$(col "$what.$c" 1)" "$(col "$what.$c" 2)" \
            "$(col "$what.$c" 3)" "$(kb "$(col "$bytes.$c" 4)") KB" "$(mb "$(col "$bytes.$c" 5)") MB"
    done
    printf '  %-36s %7.2fx\n' "compression on / off, wall" "$(ratio "$what.on" "$what.off")"
    printf '  %-36s %7.2fx\n' "compression off / raw pull, wall" "$(ratio "$what.off" "$what.raw")"
    case $CONTENDERS in *raw-deflate*)
        printf '  %-36s %7.2fx\n' "compression on / raw pull deflated" "$(ratio "$what.on" "$what.raw-deflate")" ;;
    esac
}
echo "over loopback (bytes counted in one more run of each)"
show fast bytes
echo "over a $((LINK_BITS / 1000000)) Mbit/s link"
show slow slow

link="$((LINK_BITS / 1000000)) Mbit/s"
peer_on=raw
case $CONTENDERS in *raw-deflate*) peer_on=raw-deflate ;; esac
for where in fast slow; do
    over=loopback bytes=bytes
    [ "$where" = fast ] || over=$link bytes=slow
    bench_row "200,000-header fetch, compression off, $over" "$(col "$where.off" 1) s" \
        "$(label raw)" "$(col "$where.raw" 1) s" "$(ratio "$where.off" "$where.raw")x the pull"
    goal="on / off: $(ratio "$where.on" "$where.off")x"
    [ "$where" = fast ] || goal="below 1x; $goal"
    bench_row "200,000-header fetch, compression on, $over" "$(col "$where.on" 1) s" \
        "$(label "$peer_on")" "$(col "$where.$peer_on" 1) s" "$goal"
    bench_row "  MB from the server, on / off, $over" \
        "$(mb "$(col "$bytes.on" 5)") / $(mb "$(col "$bytes.off" 5)")" \
        "$(label "$peer_on")" "$(mb "$(col "$bytes.$peer_on" 5)")"
done

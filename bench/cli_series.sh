#!/bin/sh
# tidora-cli "series fetch" of a 100 MB yEnc series and a 100 MB uuencoded
# series on the local INN bench server, side by side with a raw pull of the
# same bodies (send BODY for each part, read to the end line, nothing
# decoded or written) in the same run. The two alternate, RUNS pairs
# (CLI_SERIES_RUNS, 5 by default): the best of each, and the median of the
# pairs' ratios, which a busy machine disturbs less; MB/s counts the bytes
# on the wire. The fetch's processor time (user + system, median) shows
# what waiting for a core hides. Figures only: nothing here fails on speed.
#
# CLI_SERIES_CONNECTIONS lists the account's "Connections" to measure, one
# set of rows each ("1 2 4 8"; 1 by default, one connection as the raw pull
# has); the raw pull always uses one connection.
#
# The server is the NNTP benchmark's (/var/tmp/tidora-bench-inn); the two
# series go into its group tidora.bench.large the first time (once; the
# spool is kept).
set -eu
NAME=cli_series
BUILD=${1:-build}
SRC=$(cd "$(dirname "$0")/.." && pwd)
GROUP=tidora.bench.large
RUNS=${CLI_SERIES_RUNS:-5}
CONNECTIONS=${CLI_SERIES_CONNECTIONS:-1}
. "$SRC/bench/lib/inn-bench.sh"
. "$SRC/bench/lib/table.sh"

inn_bench_require /usr/bin/time
# nntp_bench fills the group first, so its 50 MB article stays the group's
# first.
inn_bench_fill
inn_bench_start

# Feeds both series unless the group holds them already.
python3 - "$INN_HOST" "$INN_FEED_PORT" "$INN_READER_PORT" "$GROUP" <<'PY'
import binascii, random, re, socket, sys, zlib

host, feed_port, reader_port, group = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
SIZE = 100 << 20
YENC_PART = 640000        # bytes of the file per yEnc part
UU_PART = 45 * 7000       # bytes of the file per uuencoded part

def line(f):
    return f.readline().decode("latin-1")

def count_parts(subject_start):
    s = socket.create_connection((host, reader_port))
    f = s.makefile("rb")
    line(f)
    s.sendall(("GROUP %s\r\n" % group).encode())
    _, _, low, high = line(f).split()[:4]
    s.sendall(("XHDR Subject %s-%s\r\n" % (low, high)).encode())
    line(f)
    n = 0
    while True:
        l = line(f)
        if l.startswith(".\r\n"):
            break
        n += l.split(" ", 1)[1].startswith(subject_start)
    s.close()
    return n

def yenc_parts(name, data):
    table = bytes((b + 42) & 255 for b in range(256))
    total = (len(data) + YENC_PART - 1) // YENC_PART
    crc = zlib.crc32(data)
    for p in range(total):
        chunk = data[p * YENC_PART:(p + 1) * YENC_PART]
        enc = re.sub(rb"[\x00\n\r=]", lambda m: b"=" + bytes([(m[0][0] + 64) & 255]), chunk.translate(table))
        lines, at = [], 0
        while at < len(enc):
            end = at + 128
            if enc[end - 1:end] == b"=":
                end += 1
            lines.append(enc[at:end])
            at = end
        body = b"=ybegin part=%d total=%d line=128 size=%d name=%s\r\n" % (p + 1, total, len(data), name)
        body += b"=ypart begin=%d end=%d\r\n" % (p * YENC_PART + 1, p * YENC_PART + len(chunk))
        body += b"\r\n".join(lines) + b"\r\n"
        body += b"=yend size=%d part=%d pcrc32=%08x crc32=%08x\r\n" % (len(chunk), p + 1, zlib.crc32(chunk), crc)
        yield p + 1, total, body

def uu_parts(name, data):
    total = (len(data) + UU_PART - 1) // UU_PART
    for p in range(total):
        chunk = data[p * UU_PART:(p + 1) * UU_PART]
        body = b"begin 644 %s\r\n" % name if p == 0 else b"--- cut here ---\r\n\r\n"
        body += b"".join(binascii.b2a_uu(chunk[i:i + 45], backtick=True)[:-1] + b"\r\n"
                         for i in range(0, len(chunk), 45))
        body += b"`\r\nend\r\n" if p + 1 == total else b"--- cut here ---\r\n"
        yield p + 1, total, body

def feed(name, parts):
    s = socket.create_connection((host, feed_port))
    f = s.makefile("rb")
    line(f)
    s.sendall(b"MODE STREAM\r\n")
    line(f)
    for p, total, body in parts:
        mid = "<tidora-series-%s-%d@tidora.invalid>" % (name.decode(), p)
        head = ("Path: bench.invalid!not-for-mail\r\nFrom: Poster <poster@example.invalid>\r\n"
                "Newsgroups: %s\r\nSubject: %s (%d/%d)\r\nDate: Mon, 01 Jan 2024 10:00:00 +0000\r\n"
                "Message-ID: %s\r\n\r\n" % (group, name.decode(), p, total, mid)).encode()
        text = re.sub(rb"(?m)^\.", b"..", head + body)
        s.sendall(b"TAKETHIS " + mid.encode() + b"\r\n" + text + b".\r\n")
        reply = line(f)
        if not reply.startswith("239"):
            sys.exit("innd refused %s: %s" % (mid, reply.strip()))
    s.close()

random.seed(20240611)
for name, encode in ((b"tidora-series-yenc.bin", yenc_parts), (b"tidora-series-uu.bin", uu_parts)):
    if count_parts(name.decode() + " (") == 0:
        print("cli_series: feeding the %s series (once; the spool is kept)..." % name.decode(), file=sys.stderr)
        feed(name, encode(name, random.randbytes(SIZE)))
PY

DATA=$WORK/data
inn_bench_account "$DATA" "$GROUP"
"$CLI" --data-dir "$DATA" headers fetch bench "$GROUP" >/dev/null 2>"$WORK/err" ||
    { cat "$WORK/err" >&2; exit 1; }
"$CLI" --data-dir "$DATA" list bench "$GROUP" --binary --format json >"$WORK/series.json"

# "head part-numbers..." of the series whose subject starts with $1.
series_of() {
    python3 - "$1" "$WORK/series.json" <<'PY'
import json, sys
for row in open(sys.argv[2], encoding="utf-8"):
    row = json.loads(row)
    if row["subject"].startswith(sys.argv[1]):
        print(row["number"], *row["parts"])
PY
}

# Prints "seconds wire-MB articles processor-seconds" of one raw pull of the
# bodies.
raw_pull() { python3 "$SRC/bench/lib/raw_pull.py" "$INN_HOST" "$INN_READER_PORT" "$GROUP" 1 body "$@"; }

# Prints "seconds processor-seconds decoded-bytes connections-used" of one
# series fetch.
cli_fetch() {
    /usr/bin/time -f "%e %U %S" -o "$WORK/time" \
        "$CLI" --data-dir "$DATA" series fetch bench "$GROUP" "$1" >"$WORK/out" 2>"$WORK/err" ||
        { cat "$WORK/err" >&2; exit 1; }
    decoded=$(stat -c %s "$(cat "$WORK/out")")
    rm -f "$DATA"/Downloads/*
    # The log marks the lines of every connection past the first "[N] ".
    used=$(sed -n 's/^. \[\([0-9]*\)\] .*/\1/p' "$WORK/err" | sort -n | tail -1)
    awk -v d="$decoded" -v u="${used:-1}" '{ print $1, $2 + $3, d, u }' "$WORK/time"
}

# The account's connections for a series download.
use_connections() {
    sed -i "s/^Connections=[0-9]*\r\$/Connections=$1\r/" "$DATA/News/bench/Settings.ini"
    tr -d '\r' <"$DATA/News/bench/Settings.ini" | grep -qx "Connections=$1" ||
        { echo "cli_series: cannot set Connections=$1" >&2; exit 1; }
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

for kind in yenc uu; do
    set -- $(series_of "tidora-series-$kind.bin")
    [ $# -gt 1 ] || { echo "cli_series: the $kind series is not in $GROUP" >&2; exit 1; }
    head=$1
    shift
    parts=$#
    for connections in $CONNECTIONS; do
        use_connections "$connections"
        : >"$WORK/pairs"
        for run in $(seq "$RUNS"); do
            raw=$(raw_pull "$@")
            cli=$(cli_fetch "$head")
            echo "$raw $cli" >>"$WORK/pairs"  # raw-s wire-MB articles raw-cpu-s cli-s cpu-s decoded-bytes used
        done
        raw=$(awk '{ print $1 }' "$WORK/pairs" | sort -n | head -1)
        cli=$(awk '{ print $5 }' "$WORK/pairs" | sort -n | head -1)
        ratio=$(awk '{ print $5 / $1 }' "$WORK/pairs" | median)
        cpu=$(awk '{ print $6 }' "$WORK/pairs" | median)
        wire=$(awk 'NR == 1 { print $2 }' "$WORK/pairs")
        decoded=$(awk 'NR == 1 { printf "%.1f", $7 / 1048576 }' "$WORK/pairs")
        echo "$kind series: $parts parts, $wire MB on the wire, $decoded MB decoded, $connections connection(s); load $(cut -d' ' -f1-3 /proc/loadavg)"
        printf '  %-36s %7.3f s  %7.1f MB/s\n' "raw pull of the bodies (best of $RUNS)" "$raw" \
            "$(awk "BEGIN { print $wire / $raw }")"
        printf '  %-36s %7.3f s  %7.1f MB/s   (%.2fx the raw pull)\n' "tidora-cli series fetch (best of $RUNS)" \
            "$cli" "$(awk "BEGIN { print $wire / $cli }")" "$(awk "BEGIN { print $cli / $raw }")"
        printf '  %-36s %7.2fx the raw pull; %.2f s of processor time; connections used: %s\n' \
            "paired runs (median)" "$ratio" "$cpu" "$(awk '{ print $8 }' "$WORK/pairs" | sort -n | uniq | tr '\n' ' ')"
        goal=1.3x
        [ "$kind" = uu ] && goal=1.5x
        bench_row "100 MB $kind series fetch, $connections connection(s) (best of $RUNS)" "$cli s ($cpu s cpu)" \
            "raw pull of the bodies" "$raw s" "$goal the pull: $(printf %.2f "$ratio")x (paired)"
    done
done

#!/bin/sh
# Sets the binary codecs beside their peers on one file of random data
# (100 MB by default, CODEC_BENCH_MB to change it): uuencode decoding beside
# GNU uudecode (sharutils), yEnc decoding with its CRC beside python3-sabyenc
# (the file posted as 768 KB parts, one article each),
# base64 decoding beside coreutils' base64 -d. Figures are MB/s of the
# encoded input per second of processor time (user + system; the machine is
# shared, waiting for a core does not count), best of three runs (five for
# yEnc, whose passes are short); uuencode
# and base64 go file to file, yEnc in memory on both sides. Prints figures
# only; never fails on speed.
set -eu
BUILD=${1:-build}
SIZE_MB=${CODEC_BENCH_MB:-100}
BENCH="$BUILD/bench/codec_bench"
PYTHON=/usr/bin/python3
[ -x "$BENCH" ] || { echo "codecs_vs_peers: $BENCH is not built"; exit 0; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tidora-codecs.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
head -c "$((SIZE_MB * 1000000))" /dev/urandom > "$work/data.bin"

# MB/s of a peer command on an input file, best of three; its output goes
# to a file (never /dev/null: uudecode sets the mode of what it writes).
peer_rate() {
    "$PYTHON" - "$@" <<'EOF'
import os, resource, subprocess, sys
source, output, command = sys.argv[1], sys.argv[2], sys.argv[3:]
def children_cpu():
    usage = resource.getrusage(resource.RUSAGE_CHILDREN)
    return usage.ru_utime + usage.ru_stime
best = float("inf")
for _ in range(3):
    with open(output, "wb") as out:
        start = children_cpu()
        subprocess.run(command, stdout=out, check=True)
        best = min(best, children_cpu() - start)
    os.remove(output)
print(round(os.path.getsize(source) / 1e6 / best))
EOF
}

. "$(dirname "$0")/lib/table.sh"
row() {
    printf '%-34s %8s MB/s   %-26s %8s MB/s\n' "$1" "$2" "$3" "$4"
    bench_row "$1" "$2 MB/s" "$3" "$4 MB/s"
}

printf '%-34s %13s   %-26s %13s\n' "codec (input MB)" "Halbrek Tidora" "peer" "peer"

# uuencode
if command -v uuencode >/dev/null && command -v uudecode >/dev/null; then
    uuencode "$work/data.bin" data.bin > "$work/data.uue"
    mb=$(( $(wc -c < "$work/data.uue") / 1000000 ))
    ours=$("$BENCH" --file uu "$work/data.uue")
    stream=$("$BENCH" --file uustream "$work/data.uue")
    peer=$(peer_rate "$work/data.uue" "$work/stdout.bin" uudecode -o "$work/peer.bin" "$work/data.uue")
    rm -f "$work/peer.bin"
    row "uudecode series ($mb)" "$ours" "GNU uudecode" "$peer"
    row "uudecode stream ($mb)" "$stream" "GNU uudecode" "$peer"
    rm -f "$work/data.uue"
else
    echo "uudecode: sharutils not installed, no peer figure"
fi

# yEnc: the file posted as parts of 768,000 bytes, one article each,
# encoded by the peer itself so both read the same articles.
if "$PYTHON" -c "import sabyenc3" 2>/dev/null; then
    "$PYTHON" - "$work/data.bin" "$work/data.yenc" <<'EOF'
import sys, zlib, sabyenc3
data = open(sys.argv[1], "rb").read()
part_size, whole_crc = 768000, zlib.crc32(data)
total = (len(data) + part_size - 1) // part_size
with open(sys.argv[2], "wb") as out:
    for part in range(total):
        begin = part * part_size
        piece = data[begin:begin + part_size]
        encoded, crc = sabyenc3.encode(piece)
        out.write(b"=ybegin part=%d total=%d line=128 size=%d name=data.bin\r\n" % (part + 1, total, len(data)))
        out.write(b"=ypart begin=%d end=%d\r\n" % (begin + 1, begin + len(piece)))
        out.write(encoded)
        out.write(b"\r\n=yend size=%d part=%d pcrc32=%08x crc32=%08x\r\n" % (len(piece), part + 1, crc, whole_crc))
EOF
    mb=$(( $(wc -c < "$work/data.yenc") / 1000000 ))
    ours=$("$BENCH" --file yenc "$work/data.yenc")
    hot=$("$BENCH" --file yenchot "$work/data.yenc")
    peer_yenc() {
        "$PYTHON" - "$@" <<'EOF'
import re, sys, time, sabyenc3
text, hot = open(sys.argv[1], "rb").read(), sys.argv[2] == "hot"
starts = [m.start() for m in re.finditer(rb"(?m)^=ybegin ", text)] + [len(text)]
articles = [text[a:b] for a, b in zip(starts, starts[1:])]
articles = [[a[i:i + 65536] for i in range(0, len(a), 65536)] for a in articles]
if hot:
    articles = [articles[0]] * len(articles)
    text = text[:starts[1]] * len(articles)
best = float("inf")
for _ in range(5):  # the first passes pay for fresh memory; the best one counts
    start = time.process_time()
    for chunks in articles:
        decoded, name, crc_correct = sabyenc3.decode_usenet_chunks(chunks)
        assert crc_correct, "sabyenc: CRC not correct"
    best = min(best, time.process_time() - start)
print(round(len(text) / 1e6 / best))
EOF
    }
    peer=$(peer_yenc "$work/data.yenc" all)
    peerhot=$(peer_yenc "$work/data.yenc" hot)
    simd=$("$PYTHON" -c "import sabyenc3; print(sabyenc3.simd)")
    row "yEnc + CRC, 768 KB parts ($mb)" "$ours" "sabyenc3 ($simd)" "$peer"
    row "yEnc + CRC, one part repeated" "$hot" "sabyenc3 ($simd)" "$peerhot"
    rm -f "$work/data.yenc"
else
    echo "yEnc: python3-sabyenc not installed, no peer figure"
fi

# base64
base64 "$work/data.bin" > "$work/data.b64"
mb=$(( $(wc -c < "$work/data.b64") / 1000000 ))
ours=$("$BENCH" --file base64 "$work/data.b64")
peer=$(peer_rate "$work/data.b64" "$work/peer.bin" base64 -d "$work/data.b64")
row "base64 ($mb)" "$ours" "base64 -d" "$peer"

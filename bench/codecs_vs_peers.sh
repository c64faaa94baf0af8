#!/bin/sh
# Sets the binary codecs beside their peers on one file of random data
# (100 MB by default, CODEC_BENCH_MB to change it): uuencode decoding beside
# GNU uudecode (sharutils), yEnc decoding with its CRC beside python3-sabyenc,
# base64 decoding beside coreutils' base64 -d. Figures are MB/s of the
# encoded input, best of three runs; uuencode and base64 go file to file,
# yEnc in memory on both sides. Prints figures only; never fails on speed.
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
import os, subprocess, sys, time
source, output, command = sys.argv[1], sys.argv[2], sys.argv[3:]
best = float("inf")
for _ in range(3):
    with open(output, "wb") as out:
        start = time.perf_counter()
        subprocess.run(command, stdout=out, check=True)
        best = min(best, time.perf_counter() - start)
    os.remove(output)
print(round(os.path.getsize(source) / 1e6 / best))
EOF
}

row() {
    printf '%-30s %8s MB/s   %-26s %8s MB/s\n' "$1" "$2" "$3" "$4"
}

printf '%-30s %13s   %-26s %13s\n' "codec (input MB)" "Halbrek Tidora" "peer" "peer"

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

# yEnc, encoded by the peer itself so both read the same article
if "$PYTHON" -c "import sabyenc3" 2>/dev/null; then
    "$PYTHON" - "$work/data.bin" "$work/data.yenc" <<'EOF'
import sys, sabyenc3
data = open(sys.argv[1], "rb").read()
encoded, crc = sabyenc3.encode(data)
with open(sys.argv[2], "wb") as out:
    out.write(b"=ybegin line=128 size=%d name=data.bin\r\n" % len(data))
    out.write(encoded)
    out.write(b"\r\n=yend size=%d crc32=%08x\r\n" % (len(data), crc))
EOF
    mb=$(( $(wc -c < "$work/data.yenc") / 1000000 ))
    ours=$("$BENCH" --file yenc "$work/data.yenc")
    peer=$("$PYTHON" - "$work/data.yenc" <<'EOF'
import sys, time, sabyenc3
article = open(sys.argv[1], "rb").read()
chunks = [article[i:i + (1 << 20)] for i in range(0, len(article), 1 << 20)]
best = float("inf")
for _ in range(3):
    start = time.perf_counter()
    decoded, name, crc_correct = sabyenc3.decode_usenet_chunks(chunks)
    best = min(best, time.perf_counter() - start)
    assert crc_correct, "sabyenc: CRC not correct"
print(round(len(article) / 1e6 / best))
EOF
)
    simd=$("$PYTHON" -c "import sabyenc3; print(sabyenc3.simd)")
    row "yEnc + CRC ($mb)" "$ours" "sabyenc3 ($simd)" "$peer"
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

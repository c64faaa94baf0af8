# A raw pull from the bench server, the yardstick of the fetch benchmarks:
# send the commands, read each reply to its end line, parse nothing. Prints
# "seconds megabytes articles cpu-seconds" for the best of RUNS pulls (the
# CPU time is the pull's own, without the interpreter's start); megabytes
# are the bytes read from the socket.
#
#   raw_pull.py HOST PORT GROUP RUNS xover          the whole group's XOVER
#   raw_pull.py HOST PORT GROUP RUNS xover deflate  the same after COMPRESS DEFLATE
#   raw_pull.py HOST PORT GROUP RUNS body N [N...]  the bodies of articles N...
import socket
import sys
import time
import zlib

host, port, group, runs, what = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]
deflate = what == "xover" and sys.argv[6:] == ["deflate"]


class Connection:
    """The socket, inflating what it reads and deflating what it sends once
    COMPRESS DEFLATE is on; counts the bytes read from the socket."""

    def __init__(self):
        self.s = socket.create_connection((host, port))
        self.inflater = self.deflater = None
        self.pending = b""
        self.wire = 0

    def recv(self):
        if self.pending:
            chunk, self.pending = self.pending, b""
            return chunk
        chunk = self.s.recv(1 << 16)
        if not chunk:
            sys.exit("the server closed the connection")
        self.wire += len(chunk)
        return self.inflater.decompress(chunk) if self.inflater else chunk

    def line(self):
        data = b""
        while b"\r\n" not in data:
            data += self.recv()
        line, _, self.pending = data.partition(b"\r\n")
        return line.decode()

    def send(self, command):
        data = (command + "\r\n").encode()
        if self.deflater:
            data = self.deflater.compress(data) + self.deflater.flush(zlib.Z_SYNC_FLUSH)
        self.s.sendall(data)

    def compress(self):
        self.send("COMPRESS DEFLATE")
        reply = self.line()
        if not reply.startswith("206"):
            sys.exit("the server refused COMPRESS DEFLATE: " + reply)
        self.inflater = zlib.decompressobj(-15)
        self.deflater = zlib.compressobj(zlib.Z_DEFAULT_COMPRESSION, zlib.DEFLATED, -15)

    def read_reply(self):
        tail = b""
        while not tail.endswith(b"\r\n.\r\n"):
            tail = (tail + self.recv())[-5:]


c = Connection()
c.line()
if deflate:
    c.compress()
c.send("GROUP %s" % group)
_, count, low, high = c.line().split()[:4]
commands = ["XOVER %s-%s" % (low, high)] if what == "xover" else ["BODY %s" % n for n in sys.argv[6:]]

best, best_cpu, size = None, None, 0
for _ in range(runs):
    start, start_cpu, wire = time.perf_counter(), time.process_time(), c.wire
    for command in commands:
        c.send(command)
        c.read_reply()
    took, cpu = time.perf_counter() - start, time.process_time() - start_cpu
    size = c.wire - wire
    if best is None or took < best:
        best, best_cpu = took, cpu
print("%.3f %.1f %s %.3f" % (best, size / 1048576, count, best_cpu))

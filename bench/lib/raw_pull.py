# A raw pull from the bench server, the yardstick of the fetch benchmarks:
# send the commands, read each reply to its end line, parse nothing. Prints
# "seconds megabytes articles cpu-seconds" for the best of RUNS pulls (the
# CPU time is the pull's own, without the interpreter's start).
#
#   raw_pull.py HOST PORT GROUP RUNS xover          the whole group's XOVER
#   raw_pull.py HOST PORT GROUP RUNS body N [N...]  the bodies of articles N...
import socket
import sys
import time

host, port, group, runs, what = sys.argv[1], int(sys.argv[2]), sys.argv[3], int(sys.argv[4]), sys.argv[5]
s = socket.create_connection((host, port))
f = s.makefile("rb")
f.readline()
s.sendall(("GROUP %s\r\n" % group).encode())
_, count, low, high = f.readline().decode().split()[:4]
commands = ["XOVER %s-%s" % (low, high)] if what == "xover" else ["BODY %s" % n for n in sys.argv[6:]]


def read_reply():
    tail, size = b"", 0
    while not tail.endswith(b"\r\n.\r\n"):
        chunk = s.recv(1 << 16)
        if not chunk:
            sys.exit("the server closed the connection")
        size += len(chunk)
        tail = (tail + chunk)[-5:]
    return size


best, best_cpu, size = None, None, 0
for _ in range(runs):
    start, start_cpu = time.perf_counter(), time.process_time()
    size = 0
    for command in commands:
        s.sendall((command + "\r\n").encode())
        size += read_reply()
    took, cpu = time.perf_counter() - start, time.process_time() - start_cpu
    if best is None or took < best:
        best, best_cpu = took, cpu
print("%.3f %.1f %s %.3f" % (best, size / 1048576, count, best_cpu))

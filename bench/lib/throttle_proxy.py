# A TCP proxy on loopback standing in for a slow link: every byte between a
# client and the server passes a token bucket, one per direction, shared by
# all connections as a link's capacity is. It counts the bytes each way.
#
#   throttle_proxy.py UPSTREAM_HOST UPSTREAM_PORT BITS_PER_SECOND STATE_FILE
#
# BITS_PER_SECOND 0 forwards at full speed (counting only). The proxy listens
# on a free loopback port and writes STATE_FILE whole (by rename) when it
# starts and whenever a connection opens or closes:
#   PORT OPENED CLOSED CLIENT_TO_SERVER_BYTES SERVER_TO_CLIENT_BYTES
# so a caller reads the port, and knows a run's connections are all done
# when CLOSED equals OPENED. It stops on SIGTERM.
import asyncio
import os
import signal
import sys
import time

PIECE = 16 << 10   # bytes sent at a time
# The bucket's depth: a wake-up that comes late on a busy machine (up to
# about 25 ms at 20 Mbit/s) is made up for, not lost to the link.
DEPTH = 64 << 10
READ = 64 << 10


class Bucket:
    """Tokens are bytes; they come at the link's rate up to DEPTH in store."""

    def __init__(self, bytes_per_second):
        self.rate = bytes_per_second
        self.tokens = DEPTH
        self.stamp = time.monotonic()

    async def take(self, n):
        if not self.rate:
            return
        now = time.monotonic()
        self.tokens = min(DEPTH, self.tokens + (now - self.stamp) * self.rate)
        self.stamp = now
        self.tokens -= n
        if self.tokens < 0:
            await asyncio.sleep(-self.tokens / self.rate)


class Proxy:
    def __init__(self, host, port, bits_per_second, state_file):
        self.upstream = (host, port)
        self.buckets = {"up": Bucket(bits_per_second / 8), "down": Bucket(bits_per_second / 8)}
        self.bytes = {"up": 0, "down": 0}
        self.opened = self.closed = 0
        self.state_file = state_file
        self.port = 0

    def write_state(self):
        temporary = self.state_file + ".tmp"
        with open(temporary, "w") as out:
            out.write("%d %d %d %d %d\n" % (self.port, self.opened, self.closed,
                                            self.bytes["up"], self.bytes["down"]))
        os.replace(temporary, self.state_file)

    async def pipe(self, reader, writer, direction):
        bucket = self.buckets[direction]
        try:
            while chunk := await reader.read(READ):
                for start in range(0, len(chunk), PIECE):
                    piece = chunk[start:start + PIECE]
                    await bucket.take(len(piece))
                    writer.write(piece)
                    self.bytes[direction] += len(piece)
                    await writer.drain()
        except ConnectionError:
            pass
        finally:
            writer.close()

    async def serve(self, client_reader, client_writer):
        self.opened += 1
        self.write_state()
        try:
            server_reader, server_writer = await asyncio.open_connection(*self.upstream)
            await asyncio.gather(self.pipe(client_reader, server_writer, "up"),
                                 self.pipe(server_reader, client_writer, "down"))
        except ConnectionError as error:
            print("throttle_proxy: %s" % error, file=sys.stderr)
            client_writer.close()
        finally:
            self.closed += 1
            self.write_state()

    async def run(self):
        server = await asyncio.start_server(self.serve, "127.0.0.1", 0)
        self.port = server.sockets[0].getsockname()[1]
        self.write_state()
        stop = asyncio.Event()
        asyncio.get_running_loop().add_signal_handler(signal.SIGTERM, stop.set)
        async with server:
            await stop.wait()


def main():
    if len(sys.argv) != 5:
        sys.exit("usage: throttle_proxy.py UPSTREAM_HOST UPSTREAM_PORT BITS_PER_SECOND STATE_FILE")
    host, port, rate, state_file = sys.argv[1], int(sys.argv[2]), float(sys.argv[3]), sys.argv[4]
    asyncio.run(Proxy(host, port, rate, state_file).run())


if __name__ == "__main__":
    main()

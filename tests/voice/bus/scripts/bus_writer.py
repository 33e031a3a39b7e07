"""A sender in another process: asks the bus's holder for its segment, maps it by its byte layout
alone and streams a sine.

Usage: bus_writer.py BUS_NAME BLOCKS BLOCK_SIZE. Sample k of the stream is sin(2 pi 440 k / 48000)
as a float32. The writer waits while the reader is more than a ring minus one block behind, so the
reader can take every sample."""
import math
import mmap
import os
import socket
import struct
import sys
import time

name, blocks, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
RING = 32768
# The holder hands the segment over at the bus's name in the abstract namespace; a holder that
# just took over from one that went may need a moment.
holder = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
deadline = time.time() + 20
while True:
    try:
        holder.connect("\0" + name)
        break
    except OSError:
        if time.time() > deadline:
            sys.exit("nobody holds the bus")
        time.sleep(0.01)
_, fds, _, _ = socket.recv_fds(holder, 1, 1)
assert len(fds) == 1, "no segment handed over"
fd = fds[0]
view = mmap.mmap(fd, 120 + 4 * RING)
magic, = struct.unpack_from("<I", view, 0)
assert magic == 0x53564232, hex(magic)
sender_id = 0x1234567890ABCDEF | 1
k = 0
deadline = time.time() + 20
for b in range(blocks):
    while True:
        write_pos, read_pos = struct.unpack_from("<II", view, 4)
        if (write_pos - read_pos) % (1 << 32) <= RING - size:
            break
        if time.time() > deadline:
            sys.exit("the reader stopped reading")
        time.sleep(0.0005)
    struct.pack_into("<Q", view, 40, sender_id)
    struct.pack_into("<d", view, 16, 48000.0)
    counter, = struct.unpack_from("<Q", view, 24)
    struct.pack_into("<Q", view, 24, counter + 1)
    for i in range(size):
        struct.pack_into("<f", view, 120 + 4 * ((write_pos + i) % RING), math.sin(2 * math.pi * 440 * k / 48000))
        k += 1
    struct.pack_into("<I", view, 4, (write_pos + size) % (1 << 32))
view.close()
os.close(fd)
holder.close()

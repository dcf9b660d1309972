#!/usr/bin/env python3
"""The least a PC side of the link can do, as a yardstick for bench/link: it answers the
calculator's bytes as they come and checks nothing, so the block time fxsim measures against it
is the line's own time at fxsim's pace.

    link_peer.py receive DEVICE FILE   take one block from `fxsim send`, its bytes to FILE
    link_peer.py transmit DEVICE FILE  send FILE's bytes as one block to `fxsim receive`

Every read blocks; nothing is polled in a loop.
"""
import os, sys, tty

START, READY, ACK = 0x16, 0x13, 0x06


def read_exactly(fd, count):
    data = b""
    while len(data) < count:
        chunk = os.read(fd, count - len(data))
        if not chunk:
            sys.exit("link_peer: the line closed")
        data += chunk
    return data


def write_all(fd, data):
    while data:
        data = data[os.write(fd, data):]


def header(length):
    fields = bytes([58, ord("P"), ord("1"), 0, length // 256, length % 256, 0, 0]) + b"\xff" * 31
    return fields + bytes([(58 - sum(fields)) % 256])


def receive(fd, path):
    while read_exactly(fd, 1)[0] != START:
        pass
    write_all(fd, bytes([READY]))
    head = read_exactly(fd, 40)
    write_all(fd, bytes([ACK]))
    block = read_exactly(fd, head[4] * 256 + head[5])
    write_all(fd, bytes([ACK]))
    with open(path, "wb") as out:
        out.write(block)


def transmit(fd, path):
    block = open(path, "rb").read()
    write_all(fd, bytes([START]))
    if read_exactly(fd, 1)[0] != READY:
        sys.exit("link_peer: the start byte was not answered 13")
    write_all(fd, header(len(block)))
    if read_exactly(fd, 1)[0] != ACK:
        sys.exit("link_peer: the header was not answered 06")
    write_all(fd, block)
    if read_exactly(fd, 1)[0] != ACK:
        sys.exit("link_peer: the block was not answered 06")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("receive", "transmit"):
        sys.exit(__doc__)
    fd = os.open(sys.argv[2], os.O_RDWR | os.O_NOCTTY)
    tty.setraw(fd)
    (receive if sys.argv[1] == "receive" else transmit)(fd, sys.argv[3])
    os.close(fd)


main()

#!/usr/bin/env python3
"""Python's zlib as the peer of the preset tests, and the maker of the state-header fixtures.

  zlibpeer.py inflate IN OUT   inflate a zlib stream
  zlibpeer.py deflate IN OUT   deflate at level 9
  zlibpeer.py headers DIR      write the state-header fixtures (body size 0x00012345)
"""
import struct
import sys
import zlib


def main(argv):
    mode = argv[1]
    if mode == "headers":
        folder = argv[2]
        with open(folder + "/stateheader_plain.bin", "wb") as f:
            f.write(struct.pack("<III", 0x20010035, 0x20000003, 0x00012345))
        with open(folder + "/stateheader_controller.bin", "wb") as f:
            f.write(struct.pack("<IIII", 0x20010035, 0x12345678, 0x20000003, 0x00012345))
        return 0
    with open(argv[2], "rb") as f:
        data = f.read()
    out = zlib.decompress(data) if mode == "inflate" else zlib.compress(data, 9)
    with open(argv[3], "wb") as f:
        f.write(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

#!/usr/bin/env python3
"""zlib fixtures for the compression stream tests, made and checked with Python's zlib module.

    make_zlib_fixtures.py          writes python_*.z: the payload compressed by Python's zlib
    make_zlib_fixtures.py --check  inflates ours_*.z (written by our compression stream) with
                                   zlib.decompress and compares them with the payload

The payload is defined the same way in tests/compressiontesthelpers.h (fixturePayload).
"""
import os
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
WORDS = b"korvane sampler compression fixture line "


def payload(size=100000):
    out = bytearray(size)
    state = 1
    for i in range(size):
        state = (state * 214013 + 2531011) & 0xFFFFFFFF
        if (i // 512) % 8 == 3:
            out[i] = (state >> 16) & 0xFF
        else:
            out[i] = WORDS[(i + i // 997) % len(WORDS)]
    return bytes(out)


def flushed(data):
    """One zlib stream with a sync flush and a full flush between three pieces."""
    c = zlib.compressobj(6, zlib.DEFLATED, 15, 8)
    third = len(data) // 3
    out = c.compress(data[:third]) + c.flush(zlib.Z_SYNC_FLUSH)
    out += c.compress(data[third:2 * third]) + c.flush(zlib.Z_FULL_FLUSH)
    return out + c.compress(data[2 * third:]) + c.flush(zlib.Z_FINISH)


def small_window(data):
    c = zlib.compressobj(9, zlib.DEFLATED, 10, 9)
    return c.compress(data) + c.flush()


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)
    print(f"{name}: {len(data)} bytes")


def make():
    data = payload()
    write("python_level6.z", zlib.compress(data))
    write("python_flushed.z", flushed(data))
    write("python_window10_level9.z", small_window(data))
    write("python_empty.z", zlib.compress(b""))


def check():
    data = payload()
    ok = True
    for name, expected in (("ours_level05.z", data), ("ours_flushed.z", data)):
        with open(os.path.join(HERE, name), "rb") as f:
            blob = f.read()
        try:
            inflated = zlib.decompress(blob)  # zlib format, 15-bit window, checks the Adler-32
        except zlib.error as error:
            print(f"{name}: zlib.decompress failed: {error}")
            ok = False
            continue
        same = inflated == expected
        print(f"{name}: header {blob[:2].hex()} {len(blob)} bytes -> {len(inflated)} bytes, "
              f"{'matches' if same else 'DIFFERS FROM'} the payload")
        ok = ok and same
    return ok


if __name__ == "__main__":
    if "--check" in sys.argv[1:]:
        sys.exit(0 if check() else 1)
    make()

#!/usr/bin/env python3
"""Writes the seeds of the qev2statechunk target: state chunks in the wrapper's layout (two little-endian
64-bit sizes, then the processor's and the controller's state)."""
import os
import struct

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "qev2statechunk")
os.makedirs(here, exist_ok=True)


def chunk(a: bytes, b: bytes) -> bytes:
    return struct.pack("<qq", len(a), len(b)) + a + b


seeds = {
    "both_parts": chunk(b"processor state", b"controller state"),
    "processor_only": chunk(b"\x01\x00\x00\x00" + struct.pack("<dddd", 0.5, 0.0, 0.0, 0.5) + b"\x00" * 4, b""),
    "controller_only": chunk(b"", b"\x01\x00\x00\x00\x00\x00\x00\x00"),
    "trailing_bytes": chunk(b"abc", b"def") + b"\xff" * 8,
    "too_large_part": chunk(b"x" * 80, b"y"),
}
for name, data in seeds.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)

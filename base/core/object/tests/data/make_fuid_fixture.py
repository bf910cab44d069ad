#!/usr/bin/env python3
"""Writes fuid_fixture.txt: identifiers in their text form beside their GUID memory layout.

Each line: the braced upper-case text, the 32-digit plain text, and the 16 bytes in memory
(uuid.bytes_le) as 32 hexadecimal digits. Made with Python's uuid module, independent of our code.
"""
import uuid

ids = [
    uuid.UUID("00000000-0000-0000-C000-000000000046"),
    uuid.UUID("F52B7AAE-DE72-416D-8AF1-8ACE9DD7BD5E"),
    uuid.UUID("00000001-0002-0003-0405-060708090A0B"),
    uuid.UUID("FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF"),
    uuid.UUID("80000000-8000-8000-8000-000000000080"),
    uuid.UUID("030B780C-D6E6-418D-8CE0-0BC209C834D4"),
]
ids += [uuid.uuid4() for _ in range(6)]

with open("fuid_fixture.txt", "w") as out:
    for u in ids:
        braced = "{" + str(u).upper() + "}"
        out.write(f"{braced} {u.hex.upper()} {u.bytes_le.hex().upper()}\n")

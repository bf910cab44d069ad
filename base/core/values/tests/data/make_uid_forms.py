#!/usr/bin/env python3
"""Writes uid_forms.txt with Python's uuid module: for each identifier its four words (as FUID takes
them), its text of FUID::toString (the fields as numbers: uuid.hex) and the digits of CmUID's archive
form (the 16 bytes in memory order, which is the little-endian GUID layout: uuid.bytes_le).

Each line: word1 word2 word3 word4 fuidText memoryOrderDigits
"""
import uuid

IDS = [
    "00000001-0000-0000-0000-000000000000",
    "00000001-0203-0405-0607-08090a0b0c0d",
    "94f7b7b9-6a4b-4dc6-bb2b-ef487d9eef7d",
    "ba1a4637-3c9f-46d0-a65d-ba0eb85da829",
    "ffffffff-ffff-ffff-ffff-ffffffffffff",
    "00000000-0000-0000-0000-000000000000",
    "12345678-9abc-def0-0fed-cba987654321",
]

print("# word1 word2 word3 word4 fuidText memoryOrderDigits (made by make_uid_forms.py)")
for text in IDS:
    u = uuid.UUID(text)
    h = u.hex
    words = [h[0:8], h[8:16], h[16:24], h[24:32]]
    print(" ".join("0x" + w.upper() for w in words), h.upper(), u.bytes_le.hex().upper())

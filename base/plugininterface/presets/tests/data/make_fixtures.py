#!/usr/bin/env python3
"""Writes the preset file fixtures of the preset tests from the format's tables, with Python's struct
module (little-endian), independently of the code under test."""
import struct

CLASS_TEXT = b"123456789ABCDEF00F1E2D3C4B5A6978"


def preset(chunks):
    """chunks: list of (4-byte id, content bytes); the chunk list follows the last chunk."""
    body = b""
    entries = []
    position = 48
    for cid, content in chunks:
        entries.append((cid, position, len(content)))
        body += content
        position += len(content)
    header = b"QEV3" + struct.pack("<i", 1) + CLASS_TEXT + struct.pack("<q", position)
    chunk_list = b"List" + struct.pack("<i", len(entries))
    for cid, pos, size in entries:
        chunk_list += cid + struct.pack("<qq", pos, size)
    return header + body + chunk_list


with open("full.qevpreset", "wb") as f:
    f.write(preset([(b"Comp", b"component-state\x00\x01\x02"), (b"Cont", b"ctl"),
                    (b"Info", b"<MetaInfo><Attr id=\"Name\"/></MetaInfo>")]))
with open("program.qevpreset", "wb") as f:
    f.write(preset([(b"Prog", struct.pack("<i", 4) + b"program-bytes")]))

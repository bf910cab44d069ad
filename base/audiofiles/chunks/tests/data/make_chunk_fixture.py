#!/usr/bin/env python3
"""Makes the chunk directory fixture.

sox writes a short mono tone (RIFF: "fmt ", "data"); this script inserts a LIST/INFO chunk, an
odd-sized iXML chunk (followed by its pad byte), a cue chunk and, behind the samples, a smpl chunk.
Python's own chunk reader then lists every chunk of the result (id, offset of the id field, size
field) into chunks_expected.txt, one chunk a line.

Run from this folder: python3 make_chunk_fixture.py
"""
import os
import struct
import subprocess
import tempfile
import warnings

with warnings.catch_warnings():
    warnings.simplefilter("ignore", DeprecationWarning)
    import chunk  # Python's own IFF/RIFF chunk reader (in the standard library up to 3.12)

HERE = os.path.dirname(os.path.abspath(__file__))
WAV = os.path.join(HERE, "chunks.wav")
EXPECTED = os.path.join(HERE, "chunks_expected.txt")


def make_chunk(cid, body):
    data = cid + struct.pack("<I", len(body)) + body
    if len(body) % 2:
        data += b"\0"
    return data


def info_list():
    def sub(cid, text):
        return make_chunk(cid, text + b"\0")

    return make_chunk(b"LIST", b"INFO" + sub(b"INAM", b"Chunk test tone") + sub(b"ISFT", b"sox"))


def main():
    with tempfile.TemporaryDirectory() as tmp:
        tone = os.path.join(tmp, "tone.wav")
        subprocess.run(["sox", "-D", "-n", "-r", "8000", "-b", "16", "-c", "1", tone, "synth", "0.25", "sine", "440"],
                       check=True)
        with open(tone, "rb") as f:
            raw = f.read()

    assert raw[0:4] == b"RIFF" and raw[8:12] == b"WAVE"
    chunks = {}
    pos = 12
    while pos + 8 <= len(raw):
        cid, size = raw[pos:pos + 4], struct.unpack("<I", raw[pos + 4:pos + 8])[0]
        chunks[cid] = raw[pos + 8:pos + 8 + size]
        pos += 8 + size + (size & 1)

    ixml = b"<BWFXML><NOTE>odd</NOTE></BWFXML>\n\n\n\n"  # 37 bytes: odd
    assert len(ixml) % 2 == 1
    cue = struct.pack("<I", 1) + struct.pack("<II4sIII", 1, 0, b"data", 0, 0, 100)
    smpl = struct.pack("<9I", 0, 0, 125000, 69, 0, 0, 0, 1, 0) + struct.pack("<6I", 0, 0, 0, 1999, 0, 0)

    body = (b"WAVE" + make_chunk(b"fmt ", chunks[b"fmt "]) + info_list() + make_chunk(b"iXML", ixml) +
            make_chunk(b"cue ", cue) + make_chunk(b"data", chunks[b"data"]) + make_chunk(b"smpl", smpl))
    with open(WAV, "wb") as f:
        f.write(b"RIFF" + struct.pack("<I", len(body)) + body)

    lines = []
    with open(WAV, "rb") as f:
        riff = chunk.Chunk(f, bigendian=False)
        assert riff.getname() == b"RIFF" and riff.read(4) == b"WAVE"
        while True:
            try:
                c = chunk.Chunk(f, bigendian=False)
            except EOFError:
                break
            # c.offset is the position of the content; the chunk starts 8 bytes before it.
            lines.append("%s %d %d" % (c.getname().decode("ascii"), c.offset - 8, c.getsize()))
            c.skip()
    with open(EXPECTED, "w") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()

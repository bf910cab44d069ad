#!/usr/bin/env python3
"""Reads a resource file with Python alone: header, trailer, directory records, and every compressed
entry through zlib.decompress. With sample.krf (the default) the entries are also compared with the
sample folder the tests build it from."""
import struct
import sys
import zlib

HEADER = b"Korvane Resource File\r\n"


def text_payload(size, word="korvane resource "):
    out = ""
    while len(out) < size:
        out += word + str(len(out) % 97) + "\n"
    return out[:size].encode()


def noise_payload(size, seed=1):
    out = bytearray()
    for _ in range(size):
        seed = (seed * 214013 + 2531011) & 0xFFFFFFFF
        out.append((seed >> 16) & 0xFF)
    return bytes(out)


SAMPLE = {
    "readme.txt": text_payload(20000),
    "noise.bin": noise_payload(5000),
    "sub/part.txt": text_payload(3000, "second entry "),
    "sub/deeper/last.txt": text_payload(700, "third "),
    "sub/tiny.dat": b"0123456789",
    "\u00dcber \u20ac.txt": text_payload(1200, "euro "),
}


def read_archive(data):
    assert data.startswith(HEADER), "header line"
    magic = data[-4:]
    version = {b"KRFF": 1, b"KRF2": 2, b"KRF3": 3}.get(magic)
    assert version, "magic %r" % magic
    trailer = 16 if version == 1 else 48
    directory_size, count, trailer_size = struct.unpack_from("<iii", data, len(data) - 16)
    assert trailer_size == trailer, "trailer size"
    engine = data[len(data) - 48:len(data) - 16].decode("ascii") if version > 1 else None
    start = len(data) - trailer_size - directory_size
    assert len(HEADER) <= start <= len(data) - trailer_size, "directory start"
    number = "<q" if version == 3 else "<i"
    width = 8 if version == 3 else 4
    pos = start
    folders = []
    entries = []
    for _ in range(count):
        (flags,) = struct.unpack_from("<I", data, pos)
        pos += 4
        (offset,) = struct.unpack_from(number, data, pos)
        (stored,) = struct.unpack_from(number, data, pos + width)
        pos += 2 * width
        uncompressed = stored
        if flags & 4:
            (uncompressed,) = struct.unpack_from(number, data, pos)
            pos += width
        end = data.index(b"\0", pos)
        raw = data[pos:end]
        pos = end + 1
        name = raw[3:].decode("utf-8") if raw.startswith(b"\xef\xbb\xbf") else raw.decode("cp1252")
        if flags & 1:
            if name == "..":
                folders.pop()
            else:
                folders.append(name)
            continue
        entries.append(("/".join(folders + [name]), flags, offset, stored, uncompressed))
    assert pos == start + directory_size, "directory size"
    return version, engine, entries


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else __file__.rsplit("/", 1)[0] + "/sample.krf"
    data = open(path, "rb").read()
    version, engine, entries = read_archive(data)
    compressed = 0
    for name, flags, offset, stored, uncompressed in entries:
        assert 0 <= offset and offset + stored <= len(data), name
        body = data[offset:offset + stored]
        if flags & 4:
            body = zlib.decompress(body)
            compressed += 1
        assert len(body) == uncompressed, name
        if path.endswith("sample.krf"):
            assert body == SAMPLE[name], name
    if path.endswith("sample.krf"):
        assert sorted(name for name, *_ in entries) == sorted(SAMPLE), "entry list"
    print("version %d, engine %s, %d entries, %d compressed entries inflated with zlib: OK"
          % (version, engine, len(entries), compressed))


if __name__ == "__main__":
    main()

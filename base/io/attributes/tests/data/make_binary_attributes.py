#!/usr/bin/env python3
"""Builds the binary attribute fixtures (hex text, one field per line, '#' comments) from the
stream form's tables: numbers little-endian; texts as int32 n and n bytes (8-bit: the text and a zero;
wide: UTF-8, a zero and EF BB BF; empty: n = 0).

    python3 make_binary_attributes.py   # writes binary_attributes_roundtrip.hex, binary_attributes_readonly.hex
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# Entry kinds and object sub-tags.
INTEGER, OBJECT, FLOAT, TEXT, INTERFACE, POINTER, EMPTY = 1, 2, 4, 8, 0x100, 0x200, 0
OWNER_LIST, INT_LIST, FLOAT_LIST, STRING_LIST, SUB_LIST, ATTRIBUTES, BUFFER = 1, 2, 3, 4, 5, 6, 7
OWNER_OBJECT, RECORD, REFERENCE, UTF8_LIST, CREATED_LIST, CREATED, OBJECT_LIST = 8, 20, 21, 41, 101, 108, 201


def u16(v): return [("uint16 %d" % v, struct.pack("<H", v))]
def i32(v): return [("int32 %d" % v, struct.pack("<i", v))]
def i64(v): return [("int64 %d" % v, struct.pack("<q", v))]
def u64(v): return [("uint64 0x%X" % v, struct.pack("<Q", v))]
def f64(v): return [("double %r" % v, struct.pack("<d", v))]
def raw(label, data): return [(label, bytes(data))]


def text8(s, encoding="cp1252"):
    if s == "":
        return i32(0)
    data = s.encode(encoding) + b"\0"
    return [("Text8 %r" % s, struct.pack("<i", len(data)) + data)]


def textw(s):
    if s == "":
        return i32(0)
    data = s.encode("utf-8") + b"\0\xef\xbb\xbf"
    return [("TextW %r" % s, struct.pack("<i", len(data)) + data)]


def entry(name, kind, *value):
    fields = text8(name) + u16(kind)
    for v in value:
        fields += v
    return fields


def obj(name, tag, *fields):
    return entry(name, OBJECT, u16(tag), *fields)


def body(*entries):
    fields = i32(len(entries))
    for e in entries:
        fields += e
    return fields


def record(class_name, identity, state):
    return text8(class_name) + u64(identity) + state


def flatten(*parts):
    out = []
    for p in parts:
        out += p
    return out


POINT = "IoBinaryAttributesPoint"
SHARED_ID = 0x1122334455667788
LISTED_ID = 0x10

# Every form the writer produces; reads and writes back byte for byte. Records come before the references
# to them (a writer writes an object in full where it meets it first).
ROUNDTRIP = body(
    entry("int", INTEGER, i64(-5)),
    entry("float", FLOAT, f64(1.5)),
    entry("text8", TEXT, text8("caf\u00e9")),
    entry("textW", TEXT, textw("\u00e9\u20ac\U0001F600")),
    obj("nested", ATTRIBUTES, body(entry("inner", INTEGER, i64(42)), entry("word", TEXT, text8("hi")))),
    obj("subs", SUB_LIST, i32(2), body(entry("a", INTEGER, i64(1))), body()),
    obj("ints", INT_LIST, i32(3), i64(1), i64(-2), i64(1 << 40)),
    obj("floats", FLOAT_LIST, i32(2), f64(0.25), f64(-1e300)),
    obj("strings", STRING_LIST, i32(3), textw("a"), textw(""), textw("\u00e9")),
    obj("bytes", BUFFER, i32(5), raw("5 raw bytes", [0x00, 0x01, 0xFF, 0x7F, 0x80])),
    obj("shared", RECORD, record(POINT, SHARED_ID, body(entry("x", INTEGER, i64(7)), entry("y", INTEGER, i64(-8))))),
    obj("again", REFERENCE, u64(SHARED_ID)),
    obj("objects", OBJECT_LIST, i32(3),
        u16(RECORD), record("Attributes", LISTED_ID, body(entry("k", TEXT, textw("v")))),
        u16(REFERENCE), u64(LISTED_ID),
        u16(REFERENCE), u64(SHARED_ID)),
    obj("state", RECORD, record("NoSuchClass", 0x20, body())),
)

# Forms a reader accepts but the writer never produces (or writes otherwise).
READONLY = body(
    entry("empty", EMPTY),
    entry("interface", INTERFACE),
    entry("pointer", POINTER),
    entry("unknownKind", 0x40),
    entry("emptyText", TEXT, i32(0)),
    entry("noZero", TEXT, raw("Text8 without its zero", struct.pack("<i", 3) + b"abc")),
    entry("leadingMark", TEXT, raw("UTF-8 marked in front", struct.pack("<i", 6) + b"\xef\xbb\xbfhi\0")),
    entry("worked", TEXT, raw("the wide e-acute of the worked bytes", bytes.fromhex("06000000C3A900EFBBBF"))),
    obj("emptyInts", INT_LIST, i32(0)),
    obj("utf8", UTF8_LIST, i32(3), text8("\u00e9", "utf-8"), textw("x"), i32(0)),
    obj("ansi", STRING_LIST, i32(1), text8("\u00e9")),
    obj("made", CREATED_LIST, i32(2),
        text8(POINT), body(entry("x", INTEGER, i64(3)), entry("y", INTEGER, i64(4))),
        text8("NoSuchClass"), body()),
    obj("one", CREATED, text8("Attributes"), body(entry("k", INTEGER, i64(9)))),
    obj("unknownTag", 99),
    entry("last", INTEGER, i64(1)),
)


def write_hex(file_name, title, fields):
    with open(os.path.join(HERE, file_name), "w") as f:
        f.write("# %s\n# Made by make_binary_attributes.py; hex bytes, '#' starts a comment.\n" % title)
        for label, data in fields:
            f.write("%-60s # %s\n" % (data.hex(" ").upper(), label))


write_hex("binary_attributes_roundtrip.hex", "A tree with every form the writer produces.", ROUNDTRIP)
write_hex("binary_attributes_readonly.hex", "Forms a reader accepts that the writer never produces.", READONLY)

#!/usr/bin/env python3
"""Writes base/os/system/tests/data/codepage_fixtures.txt: expected results of the code-page
conversions, case mapping, character classes and canonical composition, computed with Python's
own codecs and unicodedata module (independently of the C++ code under test).

Run from the repository root:

    python3 base/os/system/tools/gen_codepage_fixtures.py

Record format, one per line, fields separated by one space, "-" for an empty sequence:
    cp1252 BYTE UNIT                 Windows-1252 byte and the UTF-16 unit it stands for
    u8 BYTES STRICT REPLACED         UTF-8 input; UTF-16 result when failing on invalid input
                                     (FAIL when it must fail) and with U+FFFD replacement
    u16 UNITS UTF8 CP1252 LATIN1     UTF-16 input (unpaired surrogates allowed); UTF-8 output
                                     (unpaired surrogates as U+FFFD) and 8-bit outputs ('?' for
                                     each code point the code page cannot hold)
    ansilower BYTE BYTE / ansiupper  case mapping of each Windows-1252 byte (unchanged when the
                                     mapped character is not in the code page)
    lower CP CP / upper CP CP        single-character case mappings that change the character
    casemulti CP                     the full mapping is several characters: the simple one is
                                     not known to Python, so the table is not checked there
    alpha FIRST LAST                 letters (general category L*): alphabetic
    notalpha FIRST LAST              punctuation, separators, controls, format, math, currency and
                                     modifier symbols: not alphabetic
    decimal FIRST LAST               decimal digits (Nd)
    nfc UNITS UNITS                  canonical composition of a canonically decomposed (or
                                     already composed) text
BYTES are two hex digits a byte, UNITS four a UTF-16 unit, CP/FIRST/LAST one code point in hex.
"""
import os
import random
import sys
import unicodedata

# Bytes Windows-1252 leaves undefined; Windows maps them to the C1 control of the same value.
CP1252_UNDEFINED = (0x81, 0x8D, 0x8F, 0x90, 0x9D)


def hex_bytes(b):
    return b.hex().upper() if b else "-"


def hex_units(units):
    return "".join("%04X" % u for u in units) if units else "-"


def utf16_units(text):
    """UTF-16 units of a str that may hold lone surrogates."""
    raw = text.encode("utf-16-le", "surrogatepass")
    return [int.from_bytes(raw[i:i + 2], "little") for i in range(0, len(raw), 2)]


def code_points(units):
    """Code points of UTF-16 units, pairing surrogates; unpaired ones stay as they are."""
    raw = b"".join(u.to_bytes(2, "little") for u in units)
    return raw.decode("utf-16-le", "surrogatepass")


def encode_8bit(text, codec):
    out = bytearray()
    for ch in text:
        cp = ord(ch)
        if codec == "cp1252" and cp in CP1252_UNDEFINED:
            out.append(cp)
            continue
        try:
            out += ch.encode(codec)
        except UnicodeEncodeError:
            out += b"?"
    return bytes(out)


def ranges_of(predicate, limit=0x10000):
    result = []
    for cp in range(limit):
        if 0xD800 <= cp <= 0xDFFF or not predicate(chr(cp)):
            continue
        if result and result[-1][1] == cp - 1:
            result[-1][1] = cp
        else:
            result.append([cp, cp])
    return result


def utf8_cases(rng):
    fixed = [
        b"", b"A", b"hello", b"\x00", b"a\x00b",
        "é".encode(), "€".encode(), "\u07ff".encode(), "\u0800".encode(), "\uffff".encode(),
        "\U00010000".encode(), "😀".encode(), "\U0010FFFF".encode(), "Grüße, 世界 😀".encode(),
        # overlong forms
        b"\xc0\x80", b"\xc1\xbf", b"\xe0\x80\x80", b"\xe0\x9f\xbf", b"\xf0\x80\x80\x80", b"\xf0\x8f\xbf\xbf",
        # surrogates encoded in UTF-8
        b"\xed\xa0\x80", b"\xed\xbf\xbf", b"\xed\xa0\xbd\xed\xb8\x80",
        # beyond U+10FFFF and bytes that never occur
        b"\xf4\x90\x80\x80", b"\xf5\x80\x80\x80", b"\xf8\x88\x80\x80\x80", b"\xfe", b"\xff", b"\xff\xfe",
        # lone and surplus continuation bytes
        b"\x80", b"\xbf", b"a\x80b", b"\xc3\xa9\xa9", b"\x80\x80\x80",
        # truncated sequences, at the end and inside the text
        b"\xc3", b"\xe2\x82", b"\xf0\x9f\x98", b"a\xe2\x82", b"\xe2\x82a", b"\xf0\x9f\x98a",
        b"\xf0\x9f\xc3\xa9", b"\xe2\x82\x00", b"\xe2\xf0\x9f\x98\x80",
    ]
    alphabet = list(range(0x00, 0x80, 7)) + [0x80, 0x8f, 0x9f, 0xa0, 0xbf, 0xc0, 0xc1, 0xc2, 0xc3, 0xdf, 0xe0,
                                             0xe1, 0xe2, 0xec, 0xed, 0xee, 0xef, 0xf0, 0xf1, 0xf3, 0xf4, 0xf5, 0xff]
    randoms = [bytes(rng.choice(alphabet) for _ in range(rng.randint(1, 10))) for _ in range(400)]
    valid = []
    for _ in range(100):
        text = "".join(chr(rng.choice([rng.randint(0x20, 0x7e), rng.randint(0xa0, 0x7ff), rng.randint(0x800, 0xd7ff),
                                       rng.randint(0xe000, 0xfffd), rng.randint(0x10000, 0x10ffff)]))
                       for _ in range(rng.randint(1, 8)))
        valid.append(text.encode())
    return fixed + randoms + valid


def utf16_cases(rng):
    fixed = [
        [], [0x41], [0x0000], [0x20AC], [0x0081], [0x0080], [0x00FF], [0x0100], [0x0178], [0xFFFD], [0xFFFF],
        [0xD83D, 0xDE00], [0xD83D], [0xDE00], [0xDE00, 0xD83D], [0x41, 0xD800, 0x42], [0xDBFF, 0xDFFF],
        [0xD800, 0xD800, 0xDC00], utf16_units("Grüße, 世界 😀 – “€”"),
    ]
    specials = [0x20AC, 0x0160, 0x0152, 0x017D, 0x0178, 0x2122, 0x0192, 0x02C6, 0x0081, 0x008D, 0x0090, 0x0080,
                0x009F, 0x00A0, 0x00FF, 0x0100, 0x0131, 0x20AD]

    def unit():
        kind = rng.randrange(7)
        if kind == 0:
            return [rng.randint(0x00, 0x7F)]
        if kind == 1:
            return [rng.randint(0x80, 0xFF)]
        if kind == 2:
            return [rng.choice(specials)]
        if kind == 3:
            return [rng.randint(0x100, 0xD7FF)]
        if kind == 4:
            return [rng.randint(0xD800, 0xDFFF)]  # may pair with its neighbour, or not
        if kind == 5:
            cp = rng.randint(0x10000, 0x10FFFF) - 0x10000
            return [0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF)]
        return [rng.randint(0xE000, 0xFFFF)]

    randoms = [sum((unit() for _ in range(rng.randint(1, 8))), []) for _ in range(400)]
    return fixed + randoms


def nfc_cases(rng):
    cases = []
    for cp in range(0x110000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        ch = chr(cp)
        decomposed = unicodedata.normalize("NFD", ch)
        if decomposed == ch:
            continue
        if 0xAC00 <= cp <= 0xD7A3 and cp % 97 not in (0, 1) and cp not in (0xAC00, 0xD7A3):
            continue  # a sample of the 11172 arithmetic Hangul syllables is enough
        cases.append((decomposed, unicodedata.normalize("NFC", decomposed)))
    bases = "aeouAEOUnNcCsSzZyYiI\u03b1\u03c9\u0399\u0438\u0415\u1100\u1161\u11a8\uac00\u0b47\u0d46\U00011099" \
            "\U00011131\U000110a5 1.-"
    marks = "\u0300\u0301\u0302\u0303\u0308\u030a\u030c\u0323\u0327\u0328\u0331\u0345\u0313\u0314\u0342" \
            "\u05b0\u093c\u3099\u0b3e\u0d3e\u0d57\u1161\u11a8\U000110ba\U00011127\U0001d165\U0001d16e"
    for _ in range(600):
        text = "".join(rng.choice(bases if rng.random() < 0.45 else marks) for _ in range(rng.randint(1, 7)))
        source = unicodedata.normalize(rng.choice(["NFD", "NFD", "NFC"]), text)
        cases.append((source, unicodedata.normalize("NFC", source)))
    return cases


def main():
    rng = random.Random(20240611)
    out_path = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data",
                                             "codepage_fixtures.txt"))
    lines = ["# Generated by base/os/system/tools/gen_codepage_fixtures.py (Python %s, Unicode %s); do not edit."
             % (sys.version.split()[0], unicodedata.unidata_version)]

    for b in range(256):
        unit = b if b in CP1252_UNDEFINED else ord(bytes([b]).decode("cp1252"))
        lines.append("cp1252 %02X %04X" % (b, unit))

    for data in utf8_cases(rng):
        try:
            strict = hex_units(utf16_units(data.decode("utf-8")))
        except UnicodeDecodeError:
            strict = "FAIL"
        replaced = hex_units(utf16_units(data.decode("utf-8", "replace")))
        lines.append("u8 %s %s %s" % (hex_bytes(data), strict, replaced))

    for units in utf16_cases(rng):
        text = code_points(units)
        repaired = "".join("\ufffd" if 0xD800 <= ord(c) <= 0xDFFF else c for c in text)
        lines.append("u16 %s %s %s %s" % (hex_units(units), hex_bytes(repaired.encode("utf-8")),
                                          hex_bytes(encode_8bit(text, "cp1252")),
                                          hex_bytes(encode_8bit(text, "latin-1"))))

    for b in range(256):
        ch = chr(b) if b in CP1252_UNDEFINED else bytes([b]).decode("cp1252")
        for name, mapped in (("ansilower", ch.lower()), ("ansiupper", ch.upper())):
            encoded = encode_8bit(mapped, "cp1252") if len(mapped) == 1 else b"?"
            lines.append("%s %02X %02X" % (name, b, b if encoded == b"?" else encoded[0]))

    for cp in range(0x10000):
        if 0xD800 <= cp <= 0xDFFF:
            continue
        ch = chr(cp)
        lower, upper = ch.lower(), ch.upper()
        if len(lower) > 1 or len(upper) > 1:
            lines.append("casemulti %04X" % cp)
        if len(lower) == 1 and lower != ch:
            lines.append("lower %04X %04X" % (cp, ord(lower)))
        if len(upper) == 1 and upper != ch:
            lines.append("upper %04X %04X" % (cp, ord(upper)))

    not_alpha = lambda ch: unicodedata.category(ch)[0] in "PZ" or unicodedata.category(ch) in ("Cc", "Cf", "Sm",
                                                                                                  "Sc", "Sk")
    for name, predicate in (("alpha", str.isalpha), ("notalpha", not_alpha),
                            ("decimal", lambda ch: unicodedata.category(ch) == "Nd")):
        for first, last in ranges_of(predicate):
            lines.append("%s %04X %04X" % (name, first, last))

    for source, expected in nfc_cases(rng):
        lines.append("nfc %s %s" % (hex_units(utf16_units(source)), hex_units(utf16_units(expected))))

    with open(out_path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    print("wrote %s: %d records" % (out_path, len(lines) - 1), file=sys.stderr)


if __name__ == "__main__":
    main()

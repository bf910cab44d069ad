#!/usr/bin/env python3
"""Writes base/os/system/unicodetables.cpp: the canonical combining classes and the primary
composition pairs used by the canonical composition in codepage.cpp.

The data comes from Python's unicodedata module; the Unicode version is recorded in the output.
Run from the repository root:

    python3 base/os/system/tools/gen_unicodetables.py
    clang-format -i base/os/system/unicodetables.cpp
"""
import os
import sys
import unicodedata

MAX_CODE_POINT = 0x10FFFF


def combining_class_ranges():
    """Runs of consecutive code points with the same non-zero canonical combining class."""
    ranges = []
    for cp in range(MAX_CODE_POINT + 1):
        ccc = unicodedata.combining(chr(cp))
        if ccc == 0:
            continue
        if ranges and ranges[-1][1] == cp - 1 and ranges[-1][2] == ccc:
            ranges[-1][1] = cp
        else:
            ranges.append([cp, cp, ccc])
    return ranges


def composition_pairs():
    """(first, second, composite) for every primary composite: a two-character canonical
    decomposition that canonical composition gives back (composition exclusions, singletons and
    non-starter decompositions drop out). Hangul syllables are composed arithmetically and are
    not listed."""
    pairs = []
    for cp in range(MAX_CODE_POINT + 1):
        decomposition = unicodedata.decomposition(chr(cp))
        if not decomposition or decomposition.startswith("<"):
            continue
        parts = [int(p, 16) for p in decomposition.split()]
        if len(parts) != 2:
            continue
        if unicodedata.normalize("NFC", chr(parts[0]) + chr(parts[1])) != chr(cp):
            continue
        pairs.append((parts[0], parts[1], cp))
    pairs.sort()
    return pairs


def main():
    out_path = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "unicodetables.cpp"))
    ranges = combining_class_ranges()
    pairs = composition_pairs()
    lines = [
        "// GENERATED FILE, do not edit. Made by base/os/system/tools/gen_unicodetables.py from the Unicode",
        "// character database of Python's unicodedata module (Unicode %s). To remake it, run from the" % unicodedata.unidata_version,
        "// repository root:",
        "//     python3 base/os/system/tools/gen_unicodetables.py",
        "//     clang-format -i base/os/system/unicodetables.cpp",
        '#include "base/os/system/unicodetables.h"',
        "",
        "namespace Korvane::Os::UnicodeTables {",
        "",
        'const char kUnicodeVersion[] = "%s";' % unicodedata.unidata_version,
        "",
        "const CombiningClassRange kCombiningClassRanges[] = {",
    ]
    lines += ["    {0x%04X, 0x%04X, %d}," % tuple(r) for r in ranges]
    lines += [
        "};",
        "const size_t kCombiningClassRangeCount = sizeof(kCombiningClassRanges) / sizeof(kCombiningClassRanges[0]);",
        "",
        "const CompositionPair kCompositionPairs[] = {",
    ]
    lines += ["    {0x%04X, 0x%04X, 0x%04X}," % p for p in pairs]
    lines += [
        "};",
        "const size_t kCompositionPairCount = sizeof(kCompositionPairs) / sizeof(kCompositionPairs[0]);",
        "",
        "} // namespace Korvane::Os::UnicodeTables",
        "",
    ]
    with open(out_path, "w", encoding="ascii", newline="\n") as f:
        f.write("\n".join(lines))
    print("wrote %s: %d combining class ranges, %d composition pairs" % (out_path, len(ranges), len(pairs)),
          file=sys.stderr)


if __name__ == "__main__":
    main()

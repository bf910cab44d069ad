#!/usr/bin/env python3
"""The layer check passes on a tree whose libraries depend downward only, and fails on an upward include
(in library or test code) and on an upward link."""
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(os.path.dirname(HERE), "check_layers.py")
README = """# Test tree

## Layout

| folder | contents |
|---|---|
| `base/os/` | os |
| `base/core/` | core |
| `base/io/` | io |

## Other
"""


def write(root, rel, text):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def run(root):
    return subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)


def tree():
    root = tempfile.mkdtemp(prefix="kr-layers-")
    write(root, "README.md", README)
    write(root, "CMakeLists.txt", "add_subdirectory(base/os)\n")
    write(root, "base/os/CMakeLists.txt", "kr_library(NAME korvane_os)\n")
    write(root, "base/core/CMakeLists.txt", "kr_library(NAME korvane_core DEPS korvane_os)\n")
    write(root, "base/io/CMakeLists.txt", "kr_library(NAME korvane_io DEPS korvane_core korvane_os)\n")
    write(root, "base/os/a.h", "#pragma once\n")
    write(root, "base/core/b.h", '#include "base/os/a.h"\n')
    write(root, "base/io/c.cpp", '#include "base/core/b.h"\n#include "base/os/a.h"\n')
    return root


def main():
    failures = []
    cases = [
        ("clean tree", None, 0, ""),
        ("upward include in library code", ("base/core/b.cpp", '#include "base/io/c.h"\n'), 1, "base/core/b.cpp:1"),
        ("upward include in a test", ("base/os/tests/a_test.cpp", '#include "base/core/b.h"\n'), 1,
         "base/os/tests/a_test.cpp:1"),
        ("relative upward include", ("base/core/d.cpp", '#include "../io/c.h"\n'), 1, "base/core/d.cpp:1"),
        ("upward link", ("base/core/CMakeLists.txt", "kr_library(NAME korvane_core DEPS korvane_os korvane_io)\n"), 1,
         "links korvane_io"),
        ("raised link multiplicity", ("CMakeLists.txt", "set_property(TARGET x PROPERTY LINK_INTERFACE_MULTIPLICITY 4)\n"),
         1, "multiplicity"),
    ]
    for name, change, expected, text in cases:
        root = tree()
        try:
            if change:
                write(root, *change)
            result = run(root)
            if result.returncode != expected or text not in result.stdout + result.stderr:
                failures.append(f"{name}: exit {result.returncode}, output {result.stdout!r} {result.stderr!r}")
        finally:
            shutil.rmtree(root)
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

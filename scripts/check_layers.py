#!/usr/bin/env python3
"""Fails when a library includes or links a library above it.

The order is the README's layout table: each folder may use only the folders listed before it.
Code, tests and benchmarks are all checked; a test may use its own library and those below it.
"""
import os
import re
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if len(sys.argv) > 2 and sys.argv[1] == "--root":
    ROOT = os.path.abspath(sys.argv[2])

# Lowest first, as in the README's layout table.
LAYERS = []


def read_layers():
    """The folders of the README's layout table, in its order."""
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    section = text.split("## Layout", 1)[1]
    for m in re.finditer(r"^\| `([^`]+)/` \|", section, re.M):
        LAYERS.append(m.group(1))


def layer_of(rel):
    best = None
    for i, folder in enumerate(LAYERS):
        if rel == folder or rel.startswith(folder + "/"):
            if best is None or len(folder) > len(LAYERS[best]):
                best = i
    return best


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
LINK = re.compile(r"\b(korvane_[a-z0-9]+|ombrix4|quillet|qev)\b")


def main():
    read_layers()
    if not LAYERS:
        print("check_layers: no layout table in README.md", file=sys.stderr)
        return 2
    targets = {}
    faults = []
    for i, folder in enumerate(LAYERS):
        cm = os.path.join(ROOT, folder, "CMakeLists.txt")
        if os.path.exists(cm):
            with open(cm, encoding="utf-8") as f:
                m = re.search(r"kr_library\(NAME\s+(\S+)", f.read())
            if m:
                targets[m.group(1)] = i
    for i, folder in enumerate(LAYERS):
        base = os.path.join(ROOT, folder)
        if not os.path.isdir(base):
            continue
        for dirpath, dirnames, filenames in os.walk(base):
            rel_dir = os.path.relpath(dirpath, ROOT)
            own = layer_of(rel_dir)
            if own != i:
                continue  # a nested layer folder is checked as itself
            for name in filenames:
                path = os.path.join(dirpath, name)
                rel = os.path.relpath(path, ROOT)
                if name.endswith((".h", ".cpp", ".cc", ".hpp", ".inl")):
                    with open(path, encoding="utf-8", errors="replace") as f:
                        text = f.read()
                    for m in INCLUDE.finditer(text):
                        inc = m.group(1)
                        target = layer_of(os.path.normpath(inc))
                        if target is None:
                            target = layer_of(os.path.normpath(os.path.join(rel_dir, inc)))
                        if target is not None and target > i:
                            line = text.count("\n", 0, m.start()) + 1
                            faults.append(f"{rel}:{line}: {LAYERS[i]} includes {inc} from {LAYERS[target]}")
                elif name == "CMakeLists.txt":
                    with open(path, encoding="utf-8") as f:
                        lines = f.read().splitlines()
                    for n, line in enumerate(lines, 1):
                        code = line.split("#", 1)[0]
                        if "target_link_libraries" not in code and "DEPS" not in code and "_kitLibs" not in code:
                            continue
                        for t in LINK.findall(code):
                            if t in targets and targets[t] > i:
                                faults.append(f"{rel}:{n}: {LAYERS[i]} links {t} from {LAYERS[targets[t]]}")
    # The root file must not raise link multiplicity or link a library to one above it.
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        root = f.read()
    if "LINK_INTERFACE_MULTIPLICITY" in root:
        faults.append("CMakeLists.txt: raised link multiplicity")
    for m in re.finditer(r"target_link_libraries\((\S+)([^)]*)\)", root):
        user = targets.get(m.group(1))
        for t in LINK.findall(m.group(2)):
            if user is not None and t in targets and targets[t] > user:
                faults.append(f"CMakeLists.txt: {m.group(1)} links {t}")
    for f in faults:
        print(f)
    if faults:
        print(f"check_layers: {len(faults)} upward dependencies", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""Fails when a file of the program includes a header of a layer above its own.

Every folder is a layer and a target of its own; a file may include headers of
its own folder and of the layers that its layer is built on, directly or
through others. Tests and benchmarks sit above everything.
"""
import re
import sys
from pathlib import Path

# Each layer and the layers it is built on directly, lowest first, as the
# targets link in CMakeLists.txt.
BUILT_ON = {
    "numerics": [],
    "physics_data": ["numerics"],
    "run_state": ["physics_data"],
    "xray_source": ["run_state"],
    "stereo": ["run_state"],
    "transport": ["run_state"],
    "display": ["transport", "xray_source", "stereo"],
    "run_control": ["display"],
    "headless": ["run_control"],
    "cli": ["headless"],
    "python": ["headless"],
    "image_surface": ["run_state"],
    "windows": ["run_control", "image_surface"],
    "desktop": ["windows"],
    # The picture module implements the tool's picture interface.
    "picture": ["image_surface", "cli"],
}


def below(layer):
    seen = set()
    todo = list(BUILT_ON[layer])
    while todo:
        other = todo.pop()
        if other not in seen:
            seen.add(other)
            todo += BUILT_ON[other]
    return seen


def allowed(own, other):
    return own == other or other in below(own)


INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(path):
    first = path.split("/", 1)[0]
    return first if first in BUILT_ON and "/" in path else None


def self_test():
    cases = [
        ("physics_data", "run_state", False),
        ("run_state", "physics_data", True),
        ("xray_source", "stereo", False),
        ("transport", "stereo", False),
        ("transport", "xray_source", False),
        ("display", "transport", True),
        ("transport", "run_control", False),
        ("run_control", "transport", True),
        ("cli", "windows", False),
        ("cli", "picture", False),
        ("picture", "cli", True),
        ("windows", "image_surface", True),
        ("image_surface", "transport", False),
        ("image_surface", "run_state", True),
        ("python", "headless", True),
        ("python", "cli", False),
        ("python", "windows", False),
        ("headless", "python", False),
    ]
    for own, other, expected in cases:
        assert allowed(own, other) == expected, (own, other)


def main():
    self_test()
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = []
    for folder in BUILT_ON:
        found += faults_under(root, root / folder)
    for line in found:
        print(line)
    print(f"{len(found)} includes across layers")
    return 1 if found else 0


def faults_under(root, sub):
    found = []
    for path in sorted(sub.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        rel = path.relative_to(root).as_posix()
        own = layer_of(rel)
        text = path.read_text(encoding="utf-8", errors="replace")
        for match in INCLUDE.finditer(text):
            header = match.group(1)
            other = layer_of(header)
            line = text.count("\n", 0, match.start()) + 1
            if other is None:
                found.append(f"{rel}:{line}: includes \"{header}\", which belongs to no layer")
            elif not allowed(own, other):
                found.append(f"{rel}:{line}: the {own} layer includes \"{header}\" of the {other} layer")
    return found


if __name__ == "__main__":
    sys.exit(main())

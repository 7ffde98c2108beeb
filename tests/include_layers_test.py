#!/usr/bin/env python3
"""Fails when a file of the program includes a header of a layer above its own.

The layers are the library targets of the top-level CMakeLists.txt, lowest
first. A file may include headers of its own layer and of the layers below;
two layers on one level (xray_source and stereo; cli and windows) may not
include each other. The headless tool may use the image-surface library for
its picture output. The Python module sits on the core and the headless
tool's streams, beside the windows. Tests and benchmarks sit above everything.
"""
import re
import sys
from pathlib import Path

# Layer of a file: the first prefix that matches, most specific first.
PREFIXES = [
    ("control/run_control", "run_control"),
    ("windows/picture_look", "image_surface"),
    ("windows/image_surface", "image_surface"),
    ("windows/picture_layout", "image_surface"),
    ("numerics/", "numerics"),
    ("physics_data/", "physics_data"),
    ("control/", "run_state"),
    ("xray_source/", "xray_source"),
    ("stereo/", "stereo"),
    ("transport/", "transport"),
    ("cli/", "cli"),
    ("windows/", "windows"),
    ("python/", "python"),
]

# Level of each layer; equal levels are peers and may not include each other.
LEVEL = {
    "numerics": 0,
    "physics_data": 1,
    "run_state": 2,
    "xray_source": 3,
    "stereo": 3,
    "transport": 4,
    "run_control": 5,
    "image_surface": 5,
    "cli": 6,
    "windows": 6,
    "python": 7,
}
# Allowed although the levels alone would not say so.
EXTRA = {("cli", "image_surface")}
# The image surfaces know only the drawing port of the run state.
BELOW = {"image_surface": {"numerics", "physics_data", "run_state"},
         # The Python module is the core and the headless tool's streams, never the windows.
         "python": {"numerics", "physics_data", "run_state", "xray_source", "stereo", "transport", "run_control",
                    "cli"}}

FOLDERS = ("numerics", "physics_data", "control", "xray_source", "stereo", "transport", "cli", "windows", "python")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def layer_of(path):
    for prefix, layer in PREFIXES:
        if path.startswith(prefix):
            return layer
    return None


def allowed(own, other):
    if own == other or (own, other) in EXTRA:
        return True
    if own in BELOW:
        return other in BELOW[own]
    if other in BELOW and own not in ("cli", "windows"):
        return False
    return LEVEL[other] < LEVEL[own]


def self_test():
    cases = [
        ("physics_data", "run_state", False),
        ("run_state", "physics_data", True),
        ("xray_source", "stereo", False),
        ("transport", "stereo", True),
        ("transport", "run_control", False),
        ("run_control", "transport", True),
        ("cli", "windows", False),
        ("cli", "image_surface", True),
        ("windows", "image_surface", True),
        ("image_surface", "transport", False),
        ("image_surface", "run_state", True),
        ("python", "cli", True),
        ("python", "windows", False),
        ("python", "image_surface", False),
    ]
    for own, other, expected in cases:
        assert allowed(own, other) == expected, (own, other)


def main():
    self_test()
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    # Only the program's own folders: a build tree inside the source tree
    # holds copies that are not ours to judge.
    found = []
    for folder in FOLDERS:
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

#!/usr/bin/env python3
"""Fails when a file includes a header of a layer that its own is not built on.

usage: include_layers_test.py SOURCE_DIR BUILD_DIR

Every folder of the libraries (src/<layer>/) and of the programs
(app/<layer>/, python/) is a layer and a target of its own; a file may
depend on headers of its own folder and of the layers that its layer is built
on, directly or through others. What a file depends on is what the compiler
reports, not what its text seems to say: each file is preprocessed with the
command the build compiles it with (compile_commands.json; a header through a
one-line file that includes it, with the command of a file beside it) and
every header under the source tree that the output names is mapped to its
folder, whatever spelling reached it ("...", <...>, a path through ..).

A test of a layer (tests/<layer>/, as the sources' folder is named) is held to its layer, and may use the test
doubles (tests/support/); benchmarks, the icon tool and the other tests sit
above everything. The table below must say what the targets link: the build
writes the link graph to layer_links.txt and the check compares the two.

A layer may also be kept from some headers of a layer it is built on: the
transport from the run state's view and the window's ports.

Before the real tree, the check runs on planted faults in a temporary folder
and fails unless it finds each of them.
"""
import concurrent.futures
import json
import os
import re
import shlex
import subprocess
import sys
import tempfile
from pathlib import Path

# Each layer and the layers it is built on directly, lowest first, as the
# targets link in CMakeLists.txt.
BUILT_ON = {
    "numerics": [],
    "physics_data": ["numerics"],
    "run_state": ["physics_data"],
    "xray_source": ["run_state"],
    "transport": ["run_state"],
    "run_setup": ["transport", "xray_source"],
    "display": ["transport", "xray_source"],
    "run_control": ["display", "run_setup"],
    # The numbers rest on the transport and the source alone: a picture's
    # drawing comes in through the adapter that the tool fills.
    "headless": ["run_setup"],
    "cli": ["headless", "display"],
    # The module links the core's libraries, as the programs do, and never
    # the drawing.
    "python": ["headless"],
    "image_surface": ["run_state"],
    "desktop": ["run_control", "image_surface"],
    "picture": ["image_surface"],
}
# Headers a layer may include besides, of a layer it does not link: the
# picture module implements the tool's picture interface, and the tool loads
# the module rather than either linking the other.
ALSO_INCLUDES = {"picture": ["cli"]}
# Headers of a layer below that a layer must not include all the same: the
# run state's view and the window's ports, which no batch and no spectrum has
# business with (the batch's parts of the run state are
# run_state/batch_state.h, the tube entries as numbers
# run_state/tube_entries.h).
WINDOW_PORTS = ["src/run_state/run_state.h", "src/run_state/ports.h", "src/run_state/null_ports.h"]
NOT_INCLUDES = {"transport": WINDOW_PORTS, "xray_source": WINDOW_PORTS}

# Folders of code that is no layer and may use every layer: the tests, the
# benchmarks and the tool that draws the icons.
ABOVE_ALL = {"tests", "bench", "packaging"}
TEST_SUPPORT = "tests/support"

SOURCE_SUFFIXES = {".cpp", ".cc", ".cxx"}
HEADER_SUFFIXES = {".h", ".hpp", ".inc"}
# Fragments included into one file at one place, never compiled alone.
FRAGMENT_SUFFIXES = {".inc"}


def closure(graph, layer):
    seen = set()
    todo = list(graph.get(layer, ()))
    while todo:
        other = todo.pop()
        if other not in seen:
            seen.add(other)
            todo += graph.get(other, ())
    return seen


def include_graph(table, also):
    graph = {layer: list(below) for layer, below in table.items()}
    for layer, more in also.items():
        graph.setdefault(layer, []).extend(more)
    return graph


def allowed(own, other, graph):
    return own == other or other in closure(graph, own)


class Tree:
    """A source tree, its build's compile commands and its link graph."""

    def __init__(self, root, build, table=BUILT_ON, also=ALSO_INCLUDES, kept_from=NOT_INCLUDES):
        self.root = Path(os.path.realpath(root))
        self.build = Path(os.path.realpath(build))
        self.table = table
        self.kept_from = kept_from
        self.graph = include_graph(table, also)
        self._relative = {}
        self.commands = {}
        with open(self.build / "compile_commands.json", encoding="utf-8") as stream:
            for entry in json.load(stream):
                path = Path(os.path.realpath(os.path.join(entry["directory"], entry["file"])))
                args = entry.get("arguments") or shlex.split(entry["command"])
                self.commands.setdefault(path, (entry["directory"], args))
        self.links = read_links(self.build / "layer_links.txt")

    def relative(self, path):
        """The path under the source tree (after resolving ..), or None."""
        path = str(path)
        if path not in self._relative:
            self._relative[path] = self._resolve(path)
        return self._relative[path]

    def _resolve(self, path):
        path = Path(os.path.realpath(path))
        if path == self.build or self.build in path.parents or self.root not in path.parents:
            return None
        return path.relative_to(self.root).as_posix()

    def is_build_tree(self, directory):
        return (directory / "CMakeCache.txt").exists() or directory == self.build

    def files(self):
        """Every C++ file of the tree, outside any build tree."""
        found = []
        for directory, subdirs, names in os.walk(self.root):
            here = Path(directory)
            subdirs[:] = sorted(d for d in subdirs if not d.startswith(".") and not self.is_build_tree(here / d))
            for name in sorted(names):
                if Path(name).suffix in SOURCE_SUFFIXES | HEADER_SUFFIXES:
                    found.append(here / name)
        return found


def read_links(path):
    """target -> (folder, links, sources) from the file the build writes."""
    targets = {}
    with open(path, encoding="utf-8") as stream:
        for line in stream:
            if not line.strip():
                continue
            name, folder, links, sources = (line.rstrip("\n").split("\t") + ["", "", ""])[:4]
            targets[name] = (folder, [s for s in links.split(";") if s], [s for s in sources.split(";") if s])
    return targets


# The folders whose subfolders are the layers: the libraries and the programs.
LAYER_PARENTS = ("src", "app")


def folder_of(rel):
    """The layer folder's name of a path under the tree (src/<layer>/...,
    app/<layer>/..., or a top folder such as python/ or tests/), or None for
    a file at the top or directly in src/ or app/."""
    parts = rel.split("/")
    if parts[0] in LAYER_PARENTS:
        return parts[1] if len(parts) > 2 else None
    return parts[0] if len(parts) > 1 else None


def folder_of_folder(rel):
    """folder_of for a folder's own path (src/transport, python)."""
    return folder_of(rel + "/.")


def linked_layers(tree):
    """folder -> the layers its targets link or take sources from, and the
    folders that have a target in this build."""
    names = set(tree.links)
    graph = {}
    for name, (folder, links, sources) in tree.links.items():
        own = tree.relative(folder) if folder else None
        own = "" if own is None else folder_of_folder(own)
        if own not in tree.table:
            continue
        uses = graph.setdefault(own, set())
        for item in links:
            for token in re.findall(r"[A-Za-z0-9_.+:-]+", item):
                if token in names and token != name:
                    other = tree.relative(tree.links[token][0])
                    if other is not None:
                        uses.add(folder_of_folder(other))
        for source in sources:
            if source.startswith("$<"):
                continue
            rel = tree.relative(os.path.join(folder, source))
            if rel is not None and folder_of(rel) in tree.table:
                uses.add(folder_of(rel))
        uses.discard(own)
    return graph


def link_faults(tree):
    graph = linked_layers(tree)
    faults = []
    for layer in sorted(graph):
        table_says = closure(tree.table, layer)
        links_say = closure(graph, layer)
        if links_say - table_says:
            faults.append(f"layer_links.txt: the {layer} layer's targets link {', '.join(sorted(links_say - table_says))}, "
                          f"which the table of include_layers_test.py does not build {layer} on")
        if table_says - links_say:
            faults.append(f"layer_links.txt: the {layer} layer's targets do not link "
                          f"{', '.join(sorted(table_says - links_say))}, which the table of include_layers_test.py "
                          f"builds {layer} on")
    return faults, set(graph)


def role_of(tree, rel):
    """(layer or None, folders beside the layers a file may depend on)."""
    first = rel.split("/", 1)[0]
    if first == "tests":
        sub = rel.split("/")[1] if rel.count("/") >= 2 else None
        if sub in tree.table:
            return sub, (TEST_SUPPORT + "/", f"tests/{sub}/")
    if first in ABOVE_ALL:
        return "*", (first + "/",)
    top = folder_of(rel)
    if top in tree.table:
        return top, ()
    return None, ()


def flag_donor(tree, path):
    """A file whose compile command suits `path`, which has none of its own:
    one beside it, else one of the lowest layer built on its layer (for a
    layer of headers only), else one of the same top folder."""
    beside = sorted(p for p in tree.commands if p.parent == path.parent)
    if beside:
        return beside[0]
    rel = tree.relative(path)
    own = folder_of(rel)
    under = {}
    for candidate in tree.commands:
        other = tree.relative(candidate)
        if other is None:
            continue
        top = folder_of(other)
        if top in tree.table and own in tree.table and own in closure(tree.graph, top):
            under.setdefault(top, []).append(candidate)
        elif top == own:
            under.setdefault(None, []).append(candidate)
    if own in tree.table:
        ranked = sorted((len(closure(tree.graph, top)), top) for top in under if top is not None)
        if ranked:
            return sorted(under[ranked[0][1]])[0]
    return sorted(under[None])[0] if None in under else None


def preprocess_command(tree, path, scratch):
    """The compiler call that preprocesses `path` as the build compiles it, or
    None when nothing in this build compiles its folder."""
    own = tree.commands.get(path)
    target = path
    donor = path
    if own is None:
        donor = flag_donor(tree, path)
        if donor is None:
            return None
        own = tree.commands[donor]
        if path.suffix in HEADER_SUFFIXES:
            target = scratch / (re.sub(r"[^A-Za-z0-9]", "_", str(path)) + ".cpp")
            target.write_text(f'#include "{path}"\n', encoding="utf-8")
    directory, args = own
    out = [args[0]]
    skip = False
    for arg in args[1:]:
        if skip:
            skip = False
            continue
        if arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if arg in ("-c", "-MD", "-MMD"):
            continue
        if Path(os.path.realpath(os.path.join(directory, arg))) == donor:
            continue
        out.append(arg)
    out += ["-E", "-w", str(target)]
    if "clang" not in Path(args[0]).name:
        out.insert(-1, "-fdirectives-only")
    return directory, out


MARKER = re.compile(rb'^# (\d+) "((?:[^"\\\n]|\\.)*)"((?: \d)*)$', re.M)


def includes(text):
    """(includer, line, header) for each first inclusion in preprocessed text."""
    stack = []
    pending = []
    for match in MARKER.finditer(text):
        line = int(match.group(1))
        name = match.group(2).decode("unicode_escape")
        flags = match.group(3).decode().split()
        if "1" in flags:
            parent = stack[-1] if stack else None
            stack.append(name)
            pending.append([parent, None, name])
        elif "2" in flags:
            while stack and stack[-1] != name:
                child = stack.pop()
                for edge in reversed(pending):
                    if edge[2] == child and edge[1] is None:
                        edge[1] = line - 1
                        break
        elif not stack:
            stack.append(name)
    return [tuple(e) for e in pending if e[0] is not None]


def check_file(tree, path, scratch):
    rel = tree.relative(path)
    own, extra = role_of(tree, rel)
    if own is None:
        where = rel.rsplit("/", 1)[0] + "/" if "/" in rel else "the top folder"
        return [f"{rel}: lies in {where}, which is no layer"]
    made = preprocess_command(tree, path, scratch)
    if made is None:
        return []
    directory, command = made
    output = scratch / (re.sub(r"[^A-Za-z0-9]", "_", rel) + ".i")
    result = subprocess.run(command + ["-o", str(output)], cwd=directory, capture_output=True, text=True,
                            errors="replace")
    if result.returncode != 0:
        return [f"{rel}: the compiler could not preprocess it:\n{result.stderr.strip()}"]
    text = output.read_bytes()
    output.unlink()
    faults = []
    # A header reached only through one already reported is not reported again.
    reported = set()
    for includer, line, header in includes(text):
        header_rel = tree.relative(header)
        if header_rel is None or header_rel == rel:
            continue
        if tree.relative(includer) in reported:
            reported.add(header_rel)
            continue
        count = len(faults)
        where = tree.relative(includer) or rel
        place = f"{where}:{line}" if line else where
        through = "" if where == rel else f" (in {rel})"
        if own == "*":
            other = folder_of(header_rel)
            if other not in tree.table and not any(header_rel.startswith(p) for p in extra):
                faults.append(f"{place}: includes {header_rel}, which lies in no layer{through}")
            continue
        if any(header_rel.startswith(p) for p in extra):
            continue
        other = folder_of(header_rel)
        if other not in tree.table:
            faults.append(f"{place}: the {own} layer includes {header_rel}, which lies in no layer{through}")
        elif not allowed(own, other, tree.graph):
            faults.append(f"{place}: the {own} layer includes {header_rel} of the {other} layer, "
                          f"which {own} is not built on{through}")
        elif header_rel in tree.kept_from.get(own, ()):
            faults.append(f"{place}: the {own} layer includes {header_rel}, which carries the window's ports "
                          f"that {own} is kept from{through}")
        if len(faults) > count:
            reported.add(header_rel)
    return faults


def check(tree, jobs=4):
    faults, configured = link_faults(tree)
    files = []
    for path in tree.files():
        rel = tree.relative(path)
        own, _ = role_of(tree, rel)
        if own not in (None, "*") and own not in configured:
            continue  # a layer this build leaves out
        if path.suffix in FRAGMENT_SUFFIXES and own is not None:
            continue  # seen where it is included
        if own == "*" and path.suffix in SOURCE_SUFFIXES and path not in tree.commands:
            continue  # a test or benchmark that this build leaves out
        files.append(path)
    with tempfile.TemporaryDirectory(prefix="include-layers-") as scratch:
        with concurrent.futures.ThreadPoolExecutor(max_workers=jobs) as pool:
            for found in pool.map(lambda p: check_file(tree, p, Path(scratch)), files):
                faults += found
    unique = []
    for fault in faults:
        if fault not in unique:
            unique.append(fault)
    return unique, len(files)


# Planted faults: (file, its text, what the report must name, or None for a
# file that must pass).
PLANTED = {
    "src/run_state/state.h": ("#pragma once\nint State();\n", None),
    "src/transport/batch.h": ('#pragma once\n#include "run_state/state.h"\nint Batch();\n', None),
    "src/display/drawing.cpp": ('#include "transport/batch.h"\nint Draw() { return Batch(); }\n', None),
    "src/xray_source/angled.cpp": ("// upward, with angle brackets\n#include <transport/batch.h>\n",
                                   ["src/xray_source/angled.cpp:2", "xray_source layer", "transport layer"]),
    "src/run_state/dotted.cpp": ('#include "run_state/state.h"\n#include "run_state/../transport/batch.h"\n',
                                 ["src/run_state/dotted.cpp:2", "run_state layer", "transport layer"]),
    "src/xray_source/upward.h": ('#pragma once\n\n#include "display/drawing.h"\n',
                                 ["src/xray_source/upward.h:3", "xray_source layer", "display layer"]),
    "src/display/drawing.h": ("#pragma once\n", None),
    "src/gadgets/new.cpp": ('#include "run_state/state.h"\n', ["src/gadgets/new.cpp", "no layer"]),
    "src/transport/loose.cpp": ('#include "loose.h"\n', ["src/transport/loose.cpp:1", "src/loose.h", "no layer"]),
    "src/loose.h": ("#pragma once\n", ["src/loose.h", "no layer"]),
    # The numbers reach for the drawing, and the batch for the window's ports.
    "src/headless/drawn.cpp": ('#include "transport/batch.h"\n#include "display/drawing.h"\n',
                               ["src/headless/drawn.cpp:2", "headless layer", "display layer"]),
    "src/run_state/ports.h": ("#pragma once\n", None),
    "src/transport/windowed.h": ('#pragma once\n#include "run_state/ports.h"\n',
                                 ["src/transport/windowed.h:2", "transport layer", "src/run_state/ports.h",
                                  "window's ports"]),
    # A program over the libraries, and a library that reaches for a program.
    "app/cli/tool.h": ('#pragma once\n#include "headless/drawn.h"\n', None),
    "src/headless/drawn.h": ("#pragma once\n", None),
    "src/headless/tooled.cpp": ('#include "cli/tool.h"\n',
                                ["src/headless/tooled.cpp:1", "headless layer", "app/cli/tool.h", "cli layer"]),
}
PLANTED_TABLE = {"run_state": [], "transport": ["run_state"], "xray_source": ["run_state"],
                 "display": ["transport", "xray_source"], "headless": ["transport"], "cli": ["headless"]}
PLANTED_KEPT_FROM = {"transport": ["src/run_state/ports.h"]}
PLANTED_FOLDER = {layer: ("app/" if layer == "cli" else "src/") + layer for layer in PLANTED_TABLE}


def planted_faults_found(compiler):
    """Runs the check on a temporary tree of planted faults; returns what it missed."""
    with tempfile.TemporaryDirectory(prefix="include-layers-planted-") as top:
        root = Path(top) / "tree"
        build = Path(top) / "build"
        build.mkdir()
        commands = []
        for rel, (text, _) in PLANTED.items():
            path = root / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text, encoding="utf-8")
            if path.suffix == ".cpp":
                commands.append({"directory": str(build), "file": str(path),
                                 "command": f"{shlex.quote(compiler)} -I{shlex.quote(str(root / 'src'))} "
                                            f"-I{shlex.quote(str(root / 'app'))} -std=c++20 "
                                            f"-o x.o -c {shlex.quote(str(path))}"})
        (build / "compile_commands.json").write_text(json.dumps(commands), encoding="utf-8")
        # The links agree with the table but for xray_source, planted to link
        # transport.
        lines = [f"lib_{layer}\t{root / PLANTED_FOLDER[layer]}\t{';'.join('lib_' + d for d in deps)}\t"
                 for layer, deps in PLANTED_TABLE.items() if layer != "xray_source"]
        lines.append(f"lib_xray_source\t{root / 'src/xray_source'}\tlib_run_state;lib_transport\t")
        (build / "layer_links.txt").write_text("\n".join(lines) + "\n", encoding="utf-8")
        faults, _ = check(Tree(root, build, PLANTED_TABLE, kept_from=PLANTED_KEPT_FROM))
        missed = []
        for rel, (_, wanted) in PLANTED.items():
            mine = [f for f in faults if f.startswith(rel + ":") or f.startswith(rel + " ")
                    or f.startswith(rel + ",")]
            if wanted is None and mine:
                missed.append(f"planted {rel} should pass, but: {mine}")
            elif wanted is not None and not any(all(w in f for w in wanted) for f in faults):
                missed.append(f"planted {rel} not reported as {wanted}")
        if not any(f.startswith("layer_links.txt: the xray_source layer") and "transport" in f for f in faults):
            missed.append("planted link of xray_source to transport not reported")
        stray = [f for f in faults if not any(f.startswith(rel) for rel in PLANTED)
                 and not f.startswith("layer_links.txt: the xray_source layer")]
        missed += [f"planted tree: unexpected report: {f}" for f in stray]
        return missed, faults


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    tree = Tree(sys.argv[1], sys.argv[2])
    compiler = next(iter(tree.commands.values()))[1][0]
    missed, planted = planted_faults_found(compiler)
    if missed:
        print("The check misses planted faults:")
        for line in missed + ["what it reported:"] + planted:
            print("  " + line)
        return 1
    print(f"planted faults: all {sum(1 for v in PLANTED.values() if v[1])} found, and the link of "
          f"xray_source to transport")
    faults, count = check(tree)
    for line in faults:
        print(line)
    print(f"{len(faults)} faults in {count} files")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())

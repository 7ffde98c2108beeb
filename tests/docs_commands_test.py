#!/usr/bin/env python3
"""Runs every command block that the README and the user guide show.

Each fenced block marked sh, bash, console (its "$ " lines) or python in
README.md and docs/**/*.md is run from a scratch folder whose build/ is the
build tree and whose docs/ is a copy, so that what a page writes lands
there. A block whose line before is "<!-- run by NAME -->" is not run here:
NAME must be a test that ctest -N lists, or a script of the source tree,
that runs it instead (the two commands, installs, apt and sudo lines).

Photon counts above 200000 (--photons N, and integer literals in Python)
are cut to 200000, so that the whole check takes a minute or so; the pages
keep the counts a reader would use.

Usage: docs_commands_test.py SOURCE_DIR BUILD_DIR CTEST [--self-test]
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

RUN_LANGUAGES = {"sh", "bash", "console", "python"}
MARKER = re.compile(r"^\s*<!--\s*run by\s+(\S+)\s*-->\s*$")
FENCE = re.compile(r"^(\s*)(`{3,})\s*([^\s`]*)")
MOST_PHOTONS = 200000
TIMEOUT_S = 180


def find_blocks(path):
    """Yields (line number, language, text, marker or None) of every fenced block."""
    lines = path.read_text(encoding="utf-8").split("\n")
    i = 0
    while i < len(lines):
        m = FENCE.match(lines[i])
        if not m:
            i += 1
            continue
        indent, fence, language = m.group(1), m.group(2), m.group(3).lower()
        start = i
        body = []
        i += 1
        while i < len(lines) and not lines[i].strip().startswith(fence):
            body.append(lines[i][len(indent):] if lines[i].startswith(indent) else lines[i])
            i += 1
        i += 1
        marker = MARKER.match(lines[start - 1]) if start > 0 else None
        yield start + 1, language, "\n".join(body), marker.group(1) if marker else None


def fewer_photons_sh(text):
    def cut(m):
        n = int(m.group(2).replace("_", ""))
        return m.group(1) + (str(MOST_PHOTONS) if n > MOST_PHOTONS else m.group(2))
    return re.sub(r"(--photons[ =])(\d[\d_]*)", cut, text)


def fewer_photons_py(text):
    def cut(m):
        n = int(m.group(0).replace("_", ""))
        return str(MOST_PHOTONS) if n > MOST_PHOTONS else m.group(0)
    return re.sub(r"(?<![\w.])\d[\d_]*(?![\w.])", cut, text)


def known_tests(build, ctest):
    out = subprocess.run([ctest, "-N"], cwd=build, capture_output=True, text=True, check=True).stdout
    return set(re.findall(r"Test\s+#\d+: (\S+)", out))


def check(source, build, ctest):
    """Runs the blocks of SOURCE's pages; returns the list of failures."""
    source, build = Path(source).resolve(), Path(build).resolve()
    pages = [source / "README.md"] + sorted((source / "docs").rglob("*.md"))
    tests = known_tests(build, ctest)
    failures = []
    ran = 0
    with tempfile.TemporaryDirectory(prefix="quentra-docs-") as scratch:
        scratch = Path(scratch)
        (scratch / "build").symlink_to(build)
        (scratch / "data").symlink_to(source / "data")
        shutil.copytree(source / "docs", scratch / "docs")
        env = dict(os.environ)
        env.update(PATH=f"{build}:{env.get('PATH', '/usr/bin:/bin')}", PYTHONPATH=str(scratch / "build" / "python"),
                   MPLBACKEND="Agg", QT_QPA_PLATFORM="offscreen", PYTHONDONTWRITEBYTECODE="1",
                   QUENTRA_EXAMPLE_PHOTONS="20000", QUENTRA_LESSON_PHOTONS="20000")
        for page in pages:
            for line, language, text, marker in find_blocks(page):
                if language not in RUN_LANGUAGES:
                    continue
                where = f"{page.relative_to(source)}:{line}"
                if marker is not None:
                    if marker not in tests and not (source / marker).is_file():
                        failures.append(f"{where}: '{marker}' is neither a test (ctest -N) nor a file of the tree")
                    continue
                if language == "python":
                    command = [sys.executable, "-c", fewer_photons_py(text)]
                else:
                    if language == "console":
                        text = "\n".join(l[2:] for l in text.split("\n") if l.startswith("$ "))
                    command = ["bash", "-e", "-o", "pipefail", "-c", fewer_photons_sh(text)]
                ran += 1
                try:
                    done = subprocess.run(command, cwd=scratch, env=env, capture_output=True, text=True,
                                          timeout=TIMEOUT_S)
                except subprocess.TimeoutExpired:
                    failures.append(f"{where}: still running after {TIMEOUT_S} s:\n{text}")
                    continue
                if done.returncode != 0:
                    tail = (done.stdout + done.stderr)[-1500:]
                    failures.append(f"{where}: status {done.returncode}:\n{text}\n--- output ---\n{tail}")
    if ran == 0:
        failures.append("no command block found to run")
    print(f"{ran} command block(s) run from {len(pages)} page(s)")
    return failures


def self_test(build, ctest):
    """Plants a failing block, a marker naming nothing and a good block; expects the first two reported."""
    with tempfile.TemporaryDirectory(prefix="quentra-docs-planted-") as tree:
        tree = Path(tree)
        (tree / "data").mkdir()
        (tree / "docs").mkdir()
        (tree / "README.md").write_text("```sh\ntrue\n```\n\n<!-- run by no_such_test -->\n```sh\nfalse\n```\n")
        (tree / "docs" / "page.md").write_text("```python\nassert 300000 == 200000\n```\n\n```bash\nexit 3\n```\n")
        failures = check(tree, build, ctest)
        wanted = ["README.md:6: 'no_such_test'", "docs/page.md:5: status 3"]
        missed = [w for w in wanted if not any(f.startswith(w) for f in failures)]
        if missed or len(failures) != len(wanted):
            print("the checker's planted faults were not reported as expected:", *failures, sep="\n")
            return False
    return True


def main():
    if len(sys.argv) < 4:
        print(__doc__, file=sys.stderr)
        return 2
    source, build, ctest = sys.argv[1:4]
    if "--self-test" in sys.argv[4:] and not self_test(build, ctest):
        return 1
    failures = check(source, build, ctest)
    for f in failures:
        print(f, end="\n\n")
    print(f"{len(failures)} failing command block(s)" if failures else "every command block ran")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

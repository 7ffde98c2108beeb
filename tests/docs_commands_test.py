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

With --figures it checks instead the figures that the pages (with
data/README.md, which the guide includes) and the manual pages quote from
runs. A Markdown comment names the command and what it
quotes from it, one figure a line:

    <!-- figures from: build/quentra-sim validate
         fine generator, 30 kV => z = -0.76
         30 kV, 2.5 + 0 mm Al => 0.81 -->

(in a manual page, the same as consecutive .\\" comment lines). A comment
"<!-- lines from: COMMAND -->" before a table or a list says instead that
each of its lines, up to a blank one, is a line that the command prints.
The command runs whole, photons and all, once however many markers name
it. For each
line LABEL => QUOTE, a line of its output must hold LABEL and after it the
numbers of QUOTE in that order, each as QUOTE rounds it (0.81 is anything
from 0.805 to 0.815); and QUOTE must stand in the page's text between the
marker and the next heading, so that a figure changed in the text and not
in the marker, or the other way round, fails.

Usage: docs_commands_test.py SOURCE_DIR BUILD_DIR CTEST [--figures] [--self-test]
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
FIGURES_TIMEOUT_S = 900
FIGURES_MARKER = re.compile(r"^\s*(?:<!--|\.\\\")\s*(figures|lines) from:\s*(.+?)\s*(-->)?\s*$")
MAN_COMMENT = re.compile(r'^\.\\"\s?(.*)$')
NUMBER = re.compile(r"[-+]?\d+(?:\.\d+)?(?:[eE][-+]?\d+)?")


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


def scratch_tree(source, build, scratch):
    """Lays out SCRATCH as the pages' commands expect the repository (the build, the data, a copy of the docs)
    and returns the environment they run in."""
    (scratch / "build").symlink_to(build)
    (scratch / "data").symlink_to(source / "data")
    shutil.copytree(source / "docs", scratch / "docs")
    env = dict(os.environ)
    env.update(PATH=f"{build}:{env.get('PATH', '/usr/bin:/bin')}", MPLBACKEND="Agg", QT_QPA_PLATFORM="offscreen",
               PYTHONDONTWRITEBYTECODE="1")
    return env


def check(source, build, ctest):
    """Runs the blocks of SOURCE's pages; returns the list of failures."""
    source, build = Path(source).resolve(), Path(build).resolve()
    pages = [source / "README.md"] + sorted((source / "docs").rglob("*.md"))
    tests = known_tests(build, ctest)
    failures = []
    ran = 0
    with tempfile.TemporaryDirectory(prefix="quentra-docs-") as scratch:
        scratch = Path(scratch)
        env = scratch_tree(source, build, scratch)
        env.update(PYTHONPATH=str(scratch / "build" / "python"), QUENTRA_EXAMPLE_PHOTONS="20000",
                   QUENTRA_LESSON_PHOTONS="20000")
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


def plain(text):
    """Text as the figures are compared: troff's escapes and typographic signs made plain, spaces collapsed."""
    for old, new in (("\\(+-", "±"), ("\\-", "-"), ("\\ ", " "), ("\\(mu", "×"), ("−", "-"), ("\u2009", " "),
                     ("\u00a0", " "), ("\u202f", " ")):
        text = text.replace(old, new)
    return " ".join(text.split())


def find_figures(path):
    """Yields (line number, command, [(label, quote)], the text the quotes must stand in) of every figures marker."""
    lines = path.read_text(encoding="utf-8").split("\n")
    man = path.suffix != ".md"
    i = 0
    while i < len(lines):
        m = FIGURES_MARKER.match(lines[i])
        if not m:
            i += 1
            continue
        start, kind, command, closed = i, m.group(1), m.group(2), m.group(3) is not None or man
        quotes = []
        i += 1
        if kind == "lines" and not man:
            # The lines that follow, up to a blank one, as the command prints them.
            while i < len(lines) and lines[i].strip():
                quotes.append((None, lines[i]))
                i += 1
            yield start + 1, command, quotes, ""
            continue
        while i < len(lines):
            line = lines[i]
            if man:
                comment = MAN_COMMENT.match(line)
                if not comment or FIGURES_MARKER.match(line):
                    break
                line = comment.group(1)
            elif closed:
                break
            i += 1
            if not man and "-->" in line:
                line, closed = line.split("-->")[0], True
            if "=>" in line:
                label, quote = line.split("=>", 1)
                quotes.append((plain(label), quote.strip()))
        end = i
        while end < len(lines) and not (lines[end].startswith(".SH") or lines[end].startswith(".SS") if man
                                        else lines[end].startswith("#")):
            end += 1
        text = [l for l in lines[i:end] if not (man and MAN_COMMENT.match(l))]
        yield start + 1, command, quotes, plain("\n".join(text))


def rounds_to(value, quote):
    """Whether a printed number rounds to the quoted one, at the quote's own precision."""
    mantissa, _, exponent = quote.lower().partition("e")
    decimals = len(mantissa.split(".")[1]) if "." in mantissa else 0
    step = 10.0 ** (int(exponent or 0) - decimals)
    return abs(float(value) - float(quote)) <= 0.5 * step * (1 + 1e-9)


def quoted_in(output, label, quote):
    """Whether a line of the output holds the label and, after it, the quote's numbers in order."""
    wanted = NUMBER.findall(quote)
    for line in (plain(l) for l in output.split("\n")):
        at = line.find(label)
        if at < 0:
            continue
        found = iter(NUMBER.findall(line[at + len(label):]))
        if all(any(rounds_to(n, w) for n in found) for w in wanted):
            return True
    return False


def check_figures(source, build):
    """Runs the commands the markers name and compares the figures quoted; returns the list of failures."""
    source, build = Path(source).resolve(), Path(build).resolve()
    # data/README.md is a page of the guide too (docs/guide/data.md includes it).
    pages = ([source / "README.md", source / "data" / "README.md"] + sorted((source / "docs").rglob("*.md"))
             + sorted((source / "docs").rglob("*.1")))
    failures = []
    outputs = {}
    checked = 0
    with tempfile.TemporaryDirectory(prefix="quentra-figures-") as scratch:
        scratch = Path(scratch)
        env = scratch_tree(source, build, scratch)
        for page in pages:
            if not page.is_file():
                continue
            for line, command, quotes, text in find_figures(page):
                where = f"{page.relative_to(source)}:{line}"
                if not quotes:
                    failures.append(f"{where}: the marker quotes nothing (LABEL => QUOTE lines)")
                    continue
                if command not in outputs:
                    try:
                        done = subprocess.run(["bash", "-e", "-o", "pipefail", "-c", command], cwd=scratch, env=env,
                                              capture_output=True, text=True, timeout=FIGURES_TIMEOUT_S)
                        outputs[command] = (done.returncode, done.stdout, done.stderr)
                    except subprocess.TimeoutExpired:
                        outputs[command] = (None, "", f"still running after {FIGURES_TIMEOUT_S} s")
                status, out, err = outputs[command]
                if status != 0:
                    failures.append(f"{where}: `{command}` ended with status {status}:\n{(out + err)[-1500:]}")
                    continue
                printed = {plain(l) for l in out.split("\n")}
                for label, quote in quotes:
                    checked += 1
                    if label is None:
                        if plain(quote) not in printed:
                            failures.append(f"{where}: `{command}` prints no line\n{quote}")
                    elif plain(quote) not in text:
                        failures.append(f"{where}: '{quote}' ({label}) is not in the text that follows the marker")
                    elif not any(label in plain(l) for l in out.split("\n")):
                        failures.append(f"{where}: no line that `{command}` prints holds '{label}'")
                    elif not quoted_in(out, label, plain(quote)):
                        lines = [l for l in out.split("\n") if label in plain(l)][:3]
                        failures.append(f"{where}: '{quote}' is not what `{command}` prints for '{label}':\n"
                                        + "\n".join(lines))
    print(f"{checked} quoted figure(s) checked against {len(outputs)} command(s)")
    if checked == 0:
        failures.append("no quoted figure found to check")
    return failures


def self_test_figures():
    """Plants a right figure, a wrong one, one missing from the text and a label the output lacks."""
    with tempfile.TemporaryDirectory(prefix="quentra-figures-planted-") as tree:
        tree = Path(tree)
        (tree / "data").mkdir()
        (tree / "docs" / "man").mkdir(parents=True)
        (tree / "README.md").write_text(
            "# Page\n\n<!-- figures from: echo 'row a: 0.8123 ± 0.0043, z = -4.1'; echo 'row b: 7.2e-06'\n"
            "row a => 0.81 (z −4.1)\nrow a => 0.82\nrow b => 7.2e-06\nrow c => 1 -->\n\n"
            "A fraction of 0.81 (z −4.1), or 0.82, 7.2e-06 and 1.\n\n# Next\n\nrow a => 0.8123\n\n"
            "<!-- lines from: printf '| a | 1 |\\n| b | 2 |\\n' -->\n| a | 1 |\n| b | 3 |\n\n| b | 4 |\n")
        (tree / "docs" / "man" / "page.1").write_text(
            ".SH NAME\n.\\\" figures from: echo 'row a: 0.8123 ± 0.0043'\n.\\\" row a => 0.812 \\(+- 0.004\n"
            "gives 0.812 \\(+- 0.004, and\n.\\\" figures from: echo 'row a: 0.8123'\n.\\\" row a => 0.8123\n"
            ".SH MORE\n0.8123\n")
        failures = check_figures(tree, tree)
        wanted = ["README.md:3: '0.82' is not what", "README.md:3: no line that", "README.md:15: `printf",
                  "docs/man/page.1:5: '0.8123' (row a)"]
        missed = [w for w in wanted if not any(f.startswith(w) for f in failures)]
        if missed or len(failures) != len(wanted):
            print("the figures check's planted faults were not reported as expected:", *failures, sep="\n")
            return False
    return True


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
    figures = "--figures" in sys.argv[4:]
    if "--self-test" in sys.argv[4:] and not (self_test_figures() if figures else self_test(build, ctest)):
        return 1
    failures = check_figures(source, build) if figures else check(source, build, ctest)
    for f in failures:
        print(f, end="\n\n")
    if figures:
        print(f"{len(failures)} quoted figure(s) wrong" if failures else "every quoted figure is what its command prints")
    else:
        print(f"{len(failures)} failing command block(s)" if failures else "every command block ran")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/env python3
"""The stored whole run's summary, and where a new run first departs from it.

  whole_run.py summarize RUN_DIR COMMAND
      sums up RUN_DIR's out (the run's stdout), tracks.csv, histogram.csv and
      exit_spectrum.csv into RUN_DIR/whole_run.txt (every printed tally, the
      tracks' row count and digest, their first rows, the histogram and the
      exit spectrum) and RUN_DIR/whole_run_tracks.txt (line p for photon p:
      a short digest of each of its track lines, in order).
  whole_run.py compare STORED STORED_TRACKS RUN_DIR
      exits 0 when RUN_DIR's two summaries are the stored ones byte for byte;
      otherwise prints every tally that differs, the first photon that differs
      with its first differing line, and the first cells of the histogram and
      exit spectrum that differ, and exits 1.

The tracks are 5 MB and their doubles hardly compress, so only digests are
stored: 24 bits a line name the first differing line with odds of about one in
16 million of missing it, and the digest of the whole file still catches any
change. The stored side has the text of the first rows only; for a later
photon the new line is printed beside the stored line's digest.
"""

import difflib
import hashlib
import os
import sys

DIGEST_HEX = 6
FIRST_ROWS = 40
CSV_SECTIONS = ("histogram", "exit spectrum")
CELLS_SHOWN = 5


class BadRun(Exception):
    pass


def read_lines(path):
    """The lines of a file without their line ends; a missing file is an error naming it."""
    try:
        with open(path, "rb") as f:
            data = f.read()
    except OSError as e:
        raise BadRun(f"{path}: {e.strerror}") from None
    lines = data.split(b"\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return [line.decode("utf-8", "backslashreplace") for line in lines]


def digest(line):
    return hashlib.sha256(line.encode("utf-8", "surrogateescape")).hexdigest()[:DIGEST_HEX]


def photons_of(track_lines, path):
    """{photon number: [(line number in the file, line), ...]} from a tracks file."""
    photons = {}
    for number, line in enumerate(track_lines[1:], start=2):
        field = line.split(",", 1)[0]
        if not field.isdigit() or int(field) == 0:
            raise BadRun(f"{path} line {number}: the photon number '{field}' is not a positive whole number")
        photons.setdefault(int(field), []).append((number, line))
    return photons


def summarize(run_dir, command):
    out = read_lines(os.path.join(run_dir, "out"))
    tracks_path = os.path.join(run_dir, "tracks.csv")
    tracks = read_lines(tracks_path)
    histogram = read_lines(os.path.join(run_dir, "histogram.csv"))
    exit_spectrum = read_lines(os.path.join(run_dir, "exit_spectrum.csv"))
    photons = photons_of(tracks, tracks_path)
    with open(tracks_path, "rb") as f:
        tracks_sha = hashlib.sha256(f.read()).hexdigest()

    summary = [
        f"# quentra-sim {command}",
        "# Written by tests/cli/whole_run_test.sh; store a new one with",
        "#   QUENTRA_UPDATE_GOLDEN=1 ctest -R quentra_sim_whole_run",
        f"# whole_run_tracks.txt beside this file holds, on line p, the first {DIGEST_HEX} hex",
        "# digits of the sha256 of each of photon p's lines of tracks.csv.",
        "[stdout]", *out,
        "[tracks]",
        f"rows: {len(tracks) - 1}",
        f"sha256 of the file: {tracks_sha}",
        f"first {FIRST_ROWS} rows:", *tracks[:FIRST_ROWS + 1],
        "[histogram]", *histogram,
        "[exit spectrum]", *exit_spectrum,
    ]
    last = max(photons, default=0)
    digests = [" ".join(digest(line) for _, line in photons.get(p, [])) for p in range(1, last + 1)]
    write_whole(os.path.join(run_dir, "whole_run.txt"), summary)
    write_whole(os.path.join(run_dir, "whole_run_tracks.txt"), digests)


def write_whole(path, lines):
    part = path + ".part"
    with open(part, "w", encoding="utf-8", newline="\n") as f:
        f.write("".join(line + "\n" for line in lines))
    os.replace(part, path)


def sections_of(lines):
    """{section name: [lines]}; the comment lines at the top go under ''."""
    sections = {"": []}
    name = ""
    for line in lines:
        if line.startswith("[") and line.endswith("]"):
            name = line[1:-1]
            sections[name] = []
        else:
            sections[name].append(line)
    return sections


def compare_tallies(stored, new, report):
    def pairs(lines):
        return [(line.split(":", 1)[0], line.split(":", 1)[1].strip() if ":" in line else "") for line in lines]

    stored_pairs, new_pairs = pairs(stored), pairs(new)
    stored_map, new_map = dict(stored_pairs), dict(new_pairs)
    for name, value in stored_pairs:
        if name not in new_map:
            report(f"stdout: {name}: stored {value}, missing from the new run")
        elif new_map[name] != value:
            report(f"stdout: {name}: stored {value}, new {new_map[name]}")
    for name, value in new_pairs:
        if name not in stored_map:
            report(f"stdout: {name}: new {value}, not in the stored run")
    if stored_map == new_map and stored_pairs != new_pairs:
        report("stdout: the same tallies, printed in another order")


def compare_csv(section, stored, new, report):
    if not stored or not new:
        report(f"{section}: {'stored' if not stored else 'new'} table is empty")
        return
    if stored[0] != new[0]:
        report(f"{section}: header: stored '{stored[0]}', new '{new[0]}'")
        return
    columns = stored[0].split(",")

    def rows(lines):
        return {line.split(",", 1)[0]: line.split(",") for line in lines[1:]}

    stored_rows, new_rows = rows(stored), rows(new)
    keys = [line.split(",", 1)[0] for line in stored[1:]]
    keys += [k for k in (line.split(",", 1)[0] for line in new[1:]) if k not in stored_rows]
    differing = []
    for key in keys:
        label = f"{columns[0]} {key}"
        s, n = stored_rows.get(key), new_rows.get(key)
        if s is None:
            differing.append(f"{label}: in the new run, not in the stored one: '{','.join(n)}'")
            continue
        if n is None:
            differing.append(f"{label}: in the stored run, missing from the new one: '{','.join(s)}'")
            continue
        if len(columns) > 2 and len(s) > 1:
            label += f" ({columns[1]} {s[1]})"
        for i in range(1, max(len(s), len(n))):
            sv = s[i] if i < len(s) else "(none)"
            nv = n[i] if i < len(n) else "(none)"
            if sv != nv:
                column = columns[i] if i < len(columns) else f"column {i + 1}"
                differing.append(f"{label}, {column}: stored {sv}, new {nv}")
    for line in differing[:CELLS_SHOWN]:
        report(f"{section}: {line}")
    if len(differing) > CELLS_SHOWN:
        report(f"{section}: ... {len(differing)} cells differ in all")


def compare_tracks(stored, new, stored_digests, new_digests, new_photons, report):
    """The tracks section's figures, then the first photon whose line digests differ."""
    for s, n in zip(stored[:2], new[:2]):
        if s != n:
            name = s.split(":", 1)[0]
            report(f"tracks: {name}: stored {s.split(':', 1)[1].strip()}, new {n.split(':', 1)[1].strip()}")
    stored_first = stored[3:] if len(stored) > 3 else []
    new_first = new[3:] if len(new) > 3 else []
    if stored_first[:1] != new_first[:1]:
        report(f"tracks: header row: stored '{''.join(stored_first[:1])}', new '{''.join(new_first[:1])}'")

    def split(lines):
        return [line.split() for line in lines]

    stored_ph, new_ph = split(stored_digests), split(new_digests)
    count = max(len(stored_ph), len(new_ph))
    differing = [p for p in range(count)
                 if (stored_ph[p] if p < len(stored_ph) else None) != (new_ph[p] if p < len(new_ph) else None)]
    if not differing:
        if stored[:2] != new[:2]:
            report("tracks: the file differs, but no photon's line digests do")
        return
    p = differing[0]
    photon = p + 1
    s = stored_ph[p] if p < len(stored_ph) else None
    n = new_ph[p] if p < len(new_ph) else []
    lines = new_photons.get(photon, [])
    k = 0
    while s is not None and k < len(s) and k < len(n) and s[k] == n[k]:
        k += 1
    stored_count = f"none stored: the stored run has {len(stored_ph)} photons" if s is None \
        else f"{len(s)} stored"
    report(f"tracks: photon {photon} is the first that differs, at its line {k + 1} "
           f"({len(n)} lines new, {stored_count}; photons that differ: {len(differing)})")
    if k < len(lines):
        report(f"  new    (tracks.csv line {lines[k][0]}): {lines[k][1]}")
    else:
        report(f"  new:    none, the new photon ends after {k} lines")
    if s is None:
        report("  stored: none, the stored run ends before this photon")
    elif k >= len(s):
        report(f"  stored: none, the stored photon ends after {k} lines")
    else:
        row = sum(len(q) for q in stored_ph[:p]) + k + 1
        if row <= FIRST_ROWS and row < len(stored_first):
            report(f"  stored (tracks.csv line {row + 1}): {stored_first[row]}")
        else:
            new_digest = f", new {n[k]}" if k < len(n) else ""
            report(f"  stored (tracks.csv line {row + 1}): digest {s[k]}{new_digest} "
                   f"(only the first {FIRST_ROWS} rows are stored whole)")
    if lines:
        report(f"  the new run's lines of photon {photon}:")
        for i, (_, line) in enumerate(lines):
            report(f"  {'>' if i == k else ' '} {line}")


def compare(stored_path, stored_tracks_path, run_dir):
    new_path = os.path.join(run_dir, "whole_run.txt")
    new_tracks_path = os.path.join(run_dir, "whole_run_tracks.txt")
    stored, new = read_lines(stored_path), read_lines(new_path)
    stored_digests, new_digests = read_lines(stored_tracks_path), read_lines(new_tracks_path)
    if stored == new and stored_digests == new_digests:
        return 0

    found = []
    report = found.append
    print(f"FAILED: the whole run in {run_dir} differs from the stored one ({stored_path}):")
    ss, ns = sections_of(stored), sections_of(new)
    for name in ss.keys() | ns.keys():
        if name not in ss or name not in ns:
            report(f"section [{name}]: {'missing from the new run' if name in ss else 'not in the stored run'}")
    compare_tallies(ss.get("stdout", []), ns.get("stdout", []), report)
    tracks_path = os.path.join(run_dir, "tracks.csv")
    new_photons = photons_of(read_lines(tracks_path), tracks_path) if os.path.exists(tracks_path) else {}
    compare_tracks(ss.get("tracks", []), ns.get("tracks", []), stored_digests, new_digests, new_photons, report)
    for name in CSV_SECTIONS:
        if name in ss and name in ns:
            compare_csv(name, ss[name], ns[name], report)
    if not found:
        # Only the comment lines, or something the figures above do not name.
        found.extend(list(difflib.unified_diff(stored, new, stored_path, new_path, lineterm=""))[:60])
    for line in found:
        print(line)
    return 1


def main(argv):
    try:
        if len(argv) == 3 and argv[0] == "summarize":
            summarize(argv[1], argv[2])
            return 0
        if len(argv) == 4 and argv[0] == "compare":
            return compare(argv[1], argv[2], argv[3])
    except BadRun as e:
        print(f"FAILED: {e}")
        return 2
    print(__doc__.split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

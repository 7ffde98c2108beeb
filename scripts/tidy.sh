#!/usr/bin/env bash
# Runs clang-tidy with .clang-tidy's checks over every source of the tree
# that a build compiles, headers of the tree included, and fails on any
# finding. Usage: scripts/tidy.sh [BUILD_DIR] (build/ by default, built by
# scripts/build.sh first when it has no compile_commands.json; the windows'
# sources need the build's generated headers too).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build}
tidy=${CLANG_TIDY:-clang-tidy}
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
command -v "$tidy" >/dev/null || { echo "tidy.sh: $tidy not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
if [ ! -f "$build/compile_commands.json" ]; then
  [ "$build" = build ] || { echo "tidy.sh: no $build/compile_commands.json; configure with a preset" >&2; exit 1; }
  scripts/build.sh >/dev/null
fi

# The tracked sources that the build compiles (not the generated ones), once
# each, though the Python module compiles the core a second time.
mapfile -t files < <(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, os, subprocess, sys
commands, root = sys.argv[1], sys.argv[2]
tracked = set(subprocess.run(["git", "ls-files", "*.cpp"], cwd=root, check=True, capture_output=True,
                             text=True).stdout.split())
seen = {}
for entry in json.load(open(commands)):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if os.path.relpath(path, root) in tracked:
        seen[path] = os.path.getsize(path)
# Largest first, so that the slowest files do not start last.
for path in sorted(seen, key=seen.get, reverse=True):
    print(path)
PY
)
[ ${#files[@]} -gt 0 ] || { echo "tidy.sh: $build/compile_commands.json names no source of this tree" >&2; exit 1; }
# The tree's own headers, wherever they are included from; not the build's.
folders=$(git ls-files '*.h' | cut -d/ -f1 | sort -u | paste -sd'|')
header_filter="^$root/($folders)/"

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 1 "$tidy" -p "$build" --quiet --header-filter="$header_filter" >"$log" 2>&1 || status=$?
# clang-tidy reports each finding in a header once per file that includes it.
grep -v '^[0-9]* warnings\? generated\.$\|^Suppressed [0-9]* warnings\|^Use -header-filter\|^Error while processing' \
  "$log" || true
if [ "$status" -ne 0 ]; then
  echo "tidy.sh: clang-tidy found problems in $(grep -c 'error: .*\[' "$log" || true) place(s) (above)" >&2
  exit 1
fi
echo "tidy.sh: ${#files[@]} files, no findings"

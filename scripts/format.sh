#!/usr/bin/env bash
# Formats the C++ sources in place by .clang-format; with --check, changes
# nothing and fails, listing the files, when any would change.
# Usage: scripts/format.sh [--check] [FILE...] (all tracked sources by default)
set -euo pipefail
cd "$(dirname "$0")/.."
check=false
if [ "${1:-}" = --check ]; then check=true; shift; fi
format=${CLANG_FORMAT:-clang-format}
command -v "$format" >/dev/null || { echo "format.sh: $format not found (scripts/install-deps.sh installs it)" >&2; exit 1; }
if [ $# -gt 0 ]; then files=("$@"); else mapfile -t files < <(git ls-files '*.cpp' '*.h'); fi
[ ${#files[@]} -gt 0 ] || exit 0
if ! $check; then
  exec "$format" -i --style=file "${files[@]}"
fi
differ=()
for f in "${files[@]}"; do
  "$format" --style=file --dry-run --Werror "$f" >/dev/null 2>&1 || differ+=("$f")
done
if [ ${#differ[@]} -ne 0 ]; then
  printf 'format.sh: not formatted: %s\n' "${differ[@]}" >&2
  echo "format.sh: ${#differ[@]} file(s) differ; scripts/format.sh formats them" >&2
  exit 1
fi

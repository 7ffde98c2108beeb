#!/usr/bin/env bash
# Builds the user guide as HTML into build/docs-html/ (open index.html there).
# The API page imports the Python package from the build tree, so the build
# comes first. Usage: scripts/docs.sh [BUILD_DIR]
set -euo pipefail
# A build folder given is read from where the caller stands.
build=$(realpath -m "${1:-$(dirname "$0")/../build}")
cd "$(dirname "$0")/.."
scripts/install-deps.sh
if [ ! -d "$build/python/quentra" ]; then
  [ "$build" = "$(pwd -P)/build" ] || { echo "scripts/docs.sh: no Python module in $build/python; build it first" >&2; exit 1; }
  scripts/build.sh
fi
PYTHONPATH="$build/python" /usr/bin/python3 -m sphinx -E -W --keep-going -q -b html \
  -d "$build/docs-doctrees" docs "$build/docs-html"
echo "The guide: $build/docs-html/index.html"

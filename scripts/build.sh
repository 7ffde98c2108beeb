#!/usr/bin/env bash
# Configures and builds by a preset of CMakePresets.json: release, into
# build/, unless --preset names another. Further arguments go to the
# configure step (-DNAME=VALUE). Builds on every core unless
# CMAKE_BUILD_PARALLEL_LEVEL says otherwise.
# Usage: scripts/build.sh [--preset NAME] [CMAKE_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=release
if [ "${1:-}" = --preset ]; then preset=${2:?--preset needs a name}; shift 2; fi
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
cmake --preset "$preset" "$@"
cmake --build --preset "$preset"

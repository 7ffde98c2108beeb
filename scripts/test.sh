#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite, by the
# release preset (build/), or the one --preset or QUENTRA_TEST_PRESET names
# (.ci/run: ci). Runs on every core unless CMAKE_BUILD_PARALLEL_LEVEL or
# CTEST_PARALLEL_LEVEL say otherwise. Usage: scripts/test.sh [--preset NAME]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${QUENTRA_TEST_PRESET:-release}
if [ "${1:-}" = --preset ]; then preset=${2:?--preset needs a name}; shift 2; fi
[ $# -eq 0 ] || { echo "usage: scripts/test.sh [--preset NAME]" >&2; exit 2; }
scripts/install-deps.sh
scripts/build.sh --preset "$preset"
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}}
ctest --preset "$preset"

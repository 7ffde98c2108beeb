#!/usr/bin/env bash
# The core tests once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (the sanitize presets: build-sanitize/, and the sanitizers' options).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$CMAKE_BUILD_PARALLEL_LEVEL}
cmake --preset sanitize
cmake --build --preset sanitize
ctest --preset sanitize

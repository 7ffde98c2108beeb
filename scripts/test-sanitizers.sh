#!/usr/bin/env bash
# The core tests once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DQUENTRA_SANITIZE=ON -DQUENTRA_BUILD_WINDOWS=OFF
cmake --build build-sanitize -j"$(nproc)"
cd build-sanitize
LSAN_OPTIONS=suppressions="$PWD/../tests/lsan.supp" ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --output-on-failure -j"$(nproc)" -E data_files_regenerate

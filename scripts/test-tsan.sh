#!/usr/bin/env bash
# The tests that start threads once more under ThreadSanitizer: the photon
# ranges of a run over threads, the tool's runs over threads and their merge, the Python
# module's worker and loader threads (the tsan presets say which), and one
# large run of quentra-sim over eight threads.
#
# The tool's other tests stay out: ThreadSanitizer holds an asynchronous
# signal back until the thread calls into the C library, so a Ctrl-C sent to
# a single-thread run, which computes without such calls, is never handled.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$CMAKE_BUILD_PARALLEL_LEVEL}
cmake --preset tsan
cmake --build --preset tsan
ctest --preset tsan
echo "== quentra-sim run --threads 8 under ThreadSanitizer"
TSAN_OPTIONS=halt_on_error=1 build-tsan/quentra-sim run --photons 80000 --seed 5 --threads 8 --json build-tsan/threads8.json \
  >build-tsan/threads8.txt
grep -qx 'incident: 80000' build-tsan/threads8.txt || { cat build-tsan/threads8.txt; echo "test-tsan: the run over 8 threads lost photons" >&2; exit 1; }
echo "test-tsan: no data race found"

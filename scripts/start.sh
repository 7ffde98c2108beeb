#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program. It reads its data
# files from its working directory, so it starts in data/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
cd data
exec ../build/windows/quentra "$@"

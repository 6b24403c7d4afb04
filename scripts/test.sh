#!/usr/bin/env bash
# Installs what is missing, builds with a preset and runs the whole suite.
# Usage: scripts/test.sh [preset]   (default: "default"; "sanitize" for ASan+UBSan)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
preset=${1:-default}
bash scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset" -j "$jobs"
ctest --preset "$preset" -j "$jobs"

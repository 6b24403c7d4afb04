#!/usr/bin/env bash
# Installs what is missing, builds with a preset and runs the whole suite,
# its output within 100 columns (scripts/columns.sh).
# Usage: scripts/test.sh [preset]   (default: "default"; "sanitize" for ASan+UBSan)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/jobs.sh
source scripts/columns.sh
preset=${1:-default}
bash scripts/install-deps.sh
fitted cmake --preset "$preset"
fitted cmake --build --preset "$preset" -j "$jobs"
fitted ctest --preset "$preset" -j "$jobs"

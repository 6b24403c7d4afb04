#!/usr/bin/env bash
# Installs what is missing, builds, and runs the example: writes a sample
# book, loads it and lists its lessons.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
cd build/default && ./examples/list_lessons "$@"

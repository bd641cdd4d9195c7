#!/usr/bin/env bash
# Installs what is missing, builds the debug preset and runs every test; before the tests, each
# fuzz target is built under AddressSanitizer and UndefinedBehaviorSanitizer and fuzzed for a
# bounded time (tools/fuzz.sh), so the test summary stays the run's last word.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset debug
cmake --build --preset debug -j "$jobs"
bash tools/fuzz.sh
ctest --preset debug -j "$jobs"

#!/usr/bin/env bash
# Installs what is missing, builds the debug preset (clang, every test and fuzz target under
# AddressSanitizer and UndefinedBehaviorSanitizer, tools/build_debug.sh), fuzzes each fuzz target
# for a bounded number of inputs (tools/fuzz.sh) and runs every test, so the test summary stays
# the run's last word. A sanitizer finding stops the program it is in, which fails its test (under
# CTest a finding exits with code 86, which no program of Apex uses, so a test that expects a
# failing exit code from a program it starts sees it too).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
jobs=${APEX_JOBS:-$(nproc 2>/dev/null || echo 2)}
bash tools/build_debug.sh
bash tools/fuzz.sh --built
ctest --preset debug -j "$jobs"

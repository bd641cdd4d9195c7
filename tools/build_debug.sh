#!/usr/bin/env bash
# Configures and builds the debug preset (clang, AddressSanitizer and UndefinedBehaviorSanitizer,
# the fuzz targets included), all of it or the targets given. The build goes in batches of files
# (a unity build); should two files of a batch clash (file-local helpers of the same name), the
# files of that batch are compiled on their own and the build goes on, with a line naming them
# for APEX_UNITY_ALONE in cmake/apex_unity.cmake. Any other error fails the build. APEX_JOBS sets
# the parallel jobs (default: every core this process may use).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${APEX_JOBS:-$(nproc 2>/dev/null || echo 2)}
targets=()
for target in "$@"; do targets+=(--target "$target"); done

mkdir -p build
log=build/debug.build.log
alone=""
cmake --preset debug -DAPEX_UNITY_ALONE_EXTRA= >/dev/null
for attempt in 1 2 3 4; do
  # -k 0: every batch that can be built is, so one pass finds every clashing batch.
  if cmake --build --preset debug -j "$jobs" "${targets[@]}" -- -k 0 >"$log" 2>&1; then
    tail -1 "$log"
    if [ -n "$alone" ]; then
      echo "build_debug: built with these files on their own (list them in APEX_UNITY_ALONE):"
      tr ';' '\n' <<<"$alone" | sed "s|^$PWD/|  |"
    fi
    exit 0
  fi
  # The batches that failed: build/debug/<folder>/CMakeFiles/<target>.dir/Unity/unity_N_cxx.cxx.o
  batches=$(sed -n 's|^FAILED: \(.*/Unity/unity_[0-9]*_cxx\.cxx\)\.o.*|build/debug/\1|p' "$log")
  others=$(grep "^FAILED: " "$log" | grep -v "/Unity/unity_[0-9]*_cxx\.cxx\.o" || true)
  if [ -z "$batches" ] || [ -n "$others" ] || [ "$attempt" = 4 ]; then
    grep -E -A4 "error:|^FAILED: " "$log" | head -80 || tail -40 "$log"
    echo "build_debug: the build failed (log: $log)"
    exit 1
  fi
  grep -E "error:" "$log" | head -10 || true
  for batch in $batches; do
    files=$(sed -n 's|^#include "\(.*\)"$|\1|p' "$batch")
    for file in $files; do alone="${alone:+$alone;}$file"; done
  done
  echo "build_debug: compiling the files of $(wc -w <<<"$batches") failed batch(es) on their own"
  cmake --preset debug "-DAPEX_UNITY_ALONE_EXTRA=$alone" >/dev/null
done

#!/usr/bin/env bash
# Builds the fuzz targets with clang's libFuzzer (the fuzz preset) and runs each one for a bounded
# time from its seeds (the bundled content) and its corpus of past findings. A finding fails the
# run; libFuzzer writes its input to build/fuzz/findings/<target>/. Once the fault is mended, add
# that input to fuzz/corpus/<target>/, where every test run replays it.
# APEX_FUZZ_SECONDS sets the time per target (default 15; 0 skips fuzzing).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${APEX_FUZZ_SECONDS:-15}
if [ "$seconds" = 0 ]; then
  echo "fuzz: skipped (APEX_FUZZ_SECONDS=0)"
  exit 0
fi
jobs=$(nproc 2>/dev/null || echo 2)
cmake --preset fuzz >/dev/null
# The build goes in batches of files; should two files of a batch clash (file-local helpers of
# the same name), it is built again file by file, which is slower but always works.
if ! cmake --build --preset fuzz -j "$jobs" >build/fuzz.build.log 2>&1; then
  grep -m 5 "error:" build/fuzz.build.log || tail -20 build/fuzz.build.log
  echo "fuzz: the batched build failed (files to list in APEX_UNITY_ALONE, fuzz/CMakeLists.txt);" \
    "building file by file"
  cmake --preset fuzz -DCMAKE_UNITY_BUILD=OFF >/dev/null
  cmake --build --preset fuzz -j "$jobs"
fi

declare -A seeds=([scene]=content/scenes [template]=content/templates [command_line]= [store]=)
for name in scene template command_line store; do
  work=build/fuzz/work/$name
  findings=build/fuzz/findings/$name
  rm -rf "$work"
  mkdir -p "$work" "$findings"
  echo "fuzz: $name for ${seconds}s"
  # New inputs go to the first folder, a scratch one: the seeds and the corpus stay as they are.
  # shellcheck disable=SC2086
  if ! build/fuzz/fuzz/apex_fuzz_$name -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$work" ${seeds[$name]} \
      "fuzz/corpus/$name" >"build/fuzz/$name.log" 2>&1; then
    tail -60 "build/fuzz/$name.log"
    echo "fuzz: $name found a fault; its input is in $findings/"
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "build/fuzz/$name.log" | tail -2 || true
done
echo "fuzz: every target ran clean"

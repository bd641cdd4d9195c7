#!/usr/bin/env bash
# Runs each fuzz target (clang's libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer,
# built by the debug preset) for a bounded number of inputs from its seeds (the bundled content)
# and its corpus of past findings, with a fixed random seed, so a run explores the same inputs
# every time and CI never turns red by chance; a time limit per target keeps a slow machine inside
# its budget. A finding fails the run; libFuzzer writes its input to build/fuzz/findings/<target>/.
# Once the fault is mended, add that input to fuzz/corpus/<target>/, where every test run replays
# it. The targets are built first (tools/build_debug.sh) unless --built says the debug build is
# up to date, as tools/test.sh does.
# APEX_FUZZ_SECONDS sets the most time per target (default 45; 0 skips fuzzing),
# APEX_FUZZ_RUNS_SCALE multiplies the inputs per target (default 1), APEX_FUZZ_SEED the seed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${APEX_FUZZ_SECONDS:-45}
scale=${APEX_FUZZ_RUNS_SCALE:-1}
fuzz_seed=${APEX_FUZZ_SEED:-1}
if [ "$seconds" = 0 ]; then
  echo "fuzz: skipped (APEX_FUZZ_SECONDS=0)"
  exit 0
fi
names=(scene template command_line store)
if [ "${1:-}" != --built ]; then
  bash tools/build_debug.sh "${names[@]/#/apex_fuzz_}"
fi

declare -A seeds=([scene]=content/scenes [template]=content/templates [command_line]= [store]=)
# Inputs per target: each takes seconds to a quarter minute on one core.
declare -A runs=([scene]=500 [template]=1500 [command_line]=50000 [store]=300)
for name in "${names[@]}"; do
  work=build/fuzz/work/$name
  findings=build/fuzz/findings/$name
  rm -rf "$work"
  mkdir -p "$work" "$findings"
  echo "fuzz: $name, $((runs[$name] * scale)) inputs from seed $fuzz_seed (at most ${seconds}s)"
  # New inputs go to the first folder, a scratch one: the seeds and the corpus stay as they are.
  # shellcheck disable=SC2086
  if ! build/debug/fuzz/apex_fuzz_$name -seed="$fuzz_seed" -runs=$((runs[$name] * scale)) \
      -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 \
      -artifact_prefix="$findings/" -print_final_stats=1 "$work" ${seeds[$name]} \
      "fuzz/corpus/$name" >"build/fuzz/$name.log" 2>&1; then
    tail -60 "build/fuzz/$name.log"
    echo "fuzz: $name found a fault; its input is in $findings/"
    exit 1
  fi
  grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "build/fuzz/$name.log" | tail -2 || true
done
echo "fuzz: every target ran clean"

#!/usr/bin/env bash
# Runs 3-lap headless races of 4 and 10 racers on every bundled track through the program itself
# and prints each one's real-time factor (simulated race seconds per wall-clock second of the
# whole run, start-up and track loading included) and peak memory, beside their goals.
# Usage: tools/race_speed.sh [path/to/program]   (default: the release build's apex_headless, the
# headless program without window, graphics or sound libraries; built if missing)
set -euo pipefail
cd "$(dirname "$0")/.."
apex=${1:-build/release/src/main/apex_headless}
if [ ! -x "$apex" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" --target apex_headless \
    >/dev/null
fi
tracks=$(APEX_SAVE_PATH= "$apex" --list 2>/dev/null | awk '/^tracks:/{on=1;next} /^[a-z]+:/{on=0} on{print $1}')
printf '%-10s %7s %14s %8s %14s %5s\n' track racers real-time goal "peak MB" goal
for racers in 4 10; do
  case $racers in 4) goal=1000; memory_goal=20 ;; *) goal=400; memory_goal=- ;; esac
  for track in $tracks; do
    out=$(mktemp)
    start=$(date +%s%N)
    APEX_SAVE_PATH= /usr/bin/time -f '%M' -o "$out.mem" "$apex" --headless --track "$track" \
      --laps 3 --opponents $((racers - 1)) --json >"$out" 2>/dev/null || true
    end=$(date +%s%N)
    simulated=$(sed -n 's/.*"simulatedSeconds": \([0-9.]*\).*/\1/p' "$out")
    peak_kb=$(tail -n 1 "$out.mem")
    rm -f "$out" "$out.mem"
    awk -v s="${simulated:-0}" -v ns=$((end - start)) -v kb="$peak_kb" -v t="$track" -v r=$racers \
        -v g=$goal -v mg=$memory_goal \
      'BEGIN { printf "%-10s %7d %13.0fx %7sx %14.1f %5s\n", t, r, s / (ns / 1e9), g, kb / 1024, mg }'
  done
done

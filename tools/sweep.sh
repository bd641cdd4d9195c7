#!/usr/bin/env bash
# Balance sweep: builds the release preset if needed, then races every combination asked for in
# parallel processes (one per core unless --jobs says otherwise) and writes the CSV and summary.
#   tools/sweep.sh "tracks=all vehicles=all difficulties=Easy,Medium,Hard seeds=1-3 laps=2" \
#       [--content DIR] [--sweep-csv FILE] [--jobs N]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
plan="${1:-}"
if [ $# -gt 0 ]; then shift; fi
apex="$root/build/release/src/main/apex"
if [ ! -x "$apex" ] || [ -n "$(find "$root/src" -newer "$apex" -name '*.cpp' -print -quit)" ]; then
  (cd "$root" && cmake --preset release >/dev/null && \
   cmake --build --preset release -j "$(nproc 2>/dev/null || echo 2)" --target apex apex_headless \
     >/dev/null)
fi
exec "$apex" --sweep "$plan" "$@"

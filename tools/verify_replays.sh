#!/usr/bin/env bash
# The determinism gate over the whole game: records a headless race on every bundled track in
# every race type, runs each again with --verify-replay and prints one line per race. Exits
# non-zero when any race fails to run or does not verify as identical.
#
#   tools/verify_replays.sh [APEX] [-- extra race options, e.g. --vehicle Coupe --seed 7]
#
# APEX defaults to the release build's headless program (apex_headless), then the debug build's,
# then apex itself.
set -uo pipefail
cd "$(dirname "$0")/.."
apex=""
if [[ $# -gt 0 && "$1" != "--" ]]; then
  apex=$1
  shift
fi
[[ $# -gt 0 && "$1" == "--" ]] && shift
if [[ -z "$apex" ]]; then
  for candidate in build/release/src/main/apex_headless build/debug/src/main/apex_headless \
                   build/release/src/main/apex build/debug/src/main/apex; do
    [[ -x "$candidate" ]] && apex=$candidate && break
  done
fi
if [[ -z "$apex" || ! -x "$apex" ]]; then
  echo "verify_replays: no apex program found; build first or name it" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The race list: the tracks from the program itself, the race types from its help text.
mapfile -t tracks < <("$apex" --list --save "$work/save.db" 2>/dev/null |
  awk '/^tracks:/{on=1; next} /^[a-z]+:/{on=0} on{print $1}')
types_line=$("$apex" --help | grep -- '--type TYPE')
IFS='|' read -r -a types <<<"$(sed 's/.*race type: *//' <<<"$types_line")"
if [[ ${#tracks[@]} -eq 0 || ${#types[@]} -eq 0 ]]; then
  echo "verify_replays: could not read the tracks or race types from $apex" >&2
  exit 2
fi

failed=0
for track in "${tracks[@]}"; do
  for type in "${types[@]}"; do
    file="$work/$track-$type.apexreplay"
    "$apex" --headless --track "$track" --type "$type" --save "$work/save.db" --record "$file" \
      "$@" >"$work/race.out" 2>"$work/race.err"
    raced=$?
    if [[ $raced -ne 0 ]]; then
      echo "$track $type: the race exited with $raced: $(tail -n 1 "$work/race.err")"
      failed=1
      continue
    fi
    verdict=$("$apex" --verify-replay "$file" --save "$work/save.db" 2>"$work/verify.err")
    verified=$?
    bytes=$(stat -c %s "$file")
    echo "$track $type: $verdict ($bytes bytes)"
    [[ $verified -ne 0 || "$verdict" != "identical" ]] && failed=1
  done
done
exit $failed

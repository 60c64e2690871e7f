#!/usr/bin/env bash
# Runs every fuzz target of a fuzz build for SECONDS each, PARALLEL targets at a
# time, on its growing corpus (BUILD/corpus/<target>), its seeds and the inputs
# of earlier findings kept in fuzz/regressions/<target>/. Whatever a
# target finds goes to BUILD/findings/<target>/; the exit status is 1 when any
# target found something.
# usage: run_fuzzers.sh BUILD [SECONDS] [PARALLEL] [extra libFuzzer flags...]
set -uo pipefail
build=${1:?usage: run_fuzzers.sh BUILD [SECONDS] [PARALLEL]}
seconds=${2:-60}
parallel=${3:-1}
shift $(( $# < 3 ? $# : 3 ))
read -r -a targets < "$build/fuzz_targets.txt"
export UBSAN_OPTIONS=print_stacktrace=1
regressions="$(cd "$(dirname "$0")" && pwd)/regressions"

run_one() {
  local t=$1
  shift
  local corpus="$build/corpus/$t" findings="$build/findings/$t" log="$build/findings/$t.log"
  mkdir -p "$corpus" "$findings"
  local kept=()
  [ -d "$regressions/$t" ] && kept=("$regressions/$t")
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$findings/" "$@" "$corpus" "$build/seeds/$t" "${kept[@]}" > "$log" 2>&1
  local status=$?
  local units cov
  units=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  cov=$(grep -E '#[0-9]+[[:space:]]+(DONE|pulse|NEW|REDUCE)' "$log" | tail -1 | grep -o 'cov: [0-9]* ft: [0-9]*')
  if [ $status -eq 0 ]; then
    echo "fuzz $t: ${units:-?} runs, ${cov:-no coverage line}, nothing found"
  else
    echo "fuzz $t: FOUND something (status $status), see $log and $findings/"
    grep -E 'ERROR|runtime error|fuzz:' "$log" | head -5
  fi
  return $status
}

failed=0
pids=()
for t in "${targets[@]}"; do
  run_one "$t" "$@" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || failed=1
    pids=("${pids[@]:1}")
  fi
done
for p in "${pids[@]}"; do wait "$p" || failed=1; done
exit $failed

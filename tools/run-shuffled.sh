#!/usr/bin/env bash
# Runs each test program of the build folder $1 once as a whole with its tests in shuffled order
# (ctest runs every test in a process of its own, which would hide one test leaning on another).
# The seed is printed so that a failing order can be repeated with --gtest_random_seed.
set -uo pipefail
build=${1:?usage: run-shuffled.sh BUILD_DIR}
seed=${NVQ_SHUFFLE_SEED:-$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))}
status=0
for program in "$build"/tests/*/*_tests; do
  [ -x "$program" ] || continue
  log=$(mktemp)
  if ! "$program" --gtest_shuffle --gtest_random_seed="$seed" > "$log" 2>&1; then
    grep -E '^\[  FAILED  \]' "$log" | sort -u
    echo "shuffled run failed: $program --gtest_shuffle --gtest_random_seed=$seed" >&2
    status=1
  fi
  rm -f "$log"
done
[ "$status" = 0 ] && echo "every test program passed in shuffled order (seed $seed)"
exit "$status"

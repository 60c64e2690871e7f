#!/usr/bin/env bash
# Builds the quality bench of this branch's last commit against the library of
# another worktree and runs it there:
#   bash bench/quality/run-on.sh WORKTREE [quality-bench options...]
# The worktree as it is on disk (without build/ and .git) is copied to
# /tmp/quality-bench-<name>/src;
# the bench sources (and tests/fixtures/lcg.h) are taken from the last commit of
# the branch that holds this script, and the build goes to
# /tmp/quality-bench-<name>/build (-j4).
set -euo pipefail

if [ $# -lt 1 ] || [ ! -f "$1/CMakeLists.txt" ]; then
  echo "usage: bash run-on.sh WORKTREE [quality-bench options...]" >&2
  exit 2
fi
tree=$(cd "$1" && pwd)
shift
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
repo=$(git -C "$here" rev-parse --show-toplevel)
rev=$(git -C "$repo" rev-parse HEAD)
work=/tmp/quality-bench-$(basename "$tree")
mkdir -p "$work"
# One run at a time per worktree: a second waits until the first is done.
exec 9>"$work/lock"
flock 9
rm -rf "$work/src"
mkdir -p "$work/src"
tar -C "$tree" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -
rm -rf "$work/src/bench/quality"
# The bench and the fixture header it draws with, stamped now (-m) so that the
# build never takes them for older than what it built from an earlier commit.
git -C "$repo" archive "$rev" bench/quality tests/fixtures/lcg.h | tar -x -m -C "$work/src"
if ! grep -q 'bench/quality' "$work/src/CMakeLists.txt"; then
  printf '\nadd_subdirectory(bench/quality)\n' >> "$work/src/CMakeLists.txt"
fi
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILLET_BUILD_TESTS=OFF -DQUILLET_BUILD_BENCH=ON >/dev/null
if ! cmake --build "$work/build" -j4 --target quality-bench > "$work/build.log" 2>&1; then
  tail -40 "$work/build.log" >&2
  echo "run-on.sh: the bench did not build against $tree (log: $work/build.log)" >&2
  exit 1
fi
echo "quality bench of $rev on $tree" >&2
exec "$work/build/bench/quality/quality-bench" "$@"

#!/usr/bin/env bash
# Builds the quality bench of this branch's last commit against the library of
# another worktree and runs it there:
#   bash bench/quality/run-on.sh WORKTREE [quality-bench options...]
# The worktree as it is on disk (without build/ and .git) is copied to
# /tmp/quality-bench-<name>/src;
# the bench sources are taken from the committed tree of the branch that holds
# this script, and the build goes to /tmp/quality-bench-<name>/build (-j4).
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
rm -rf "$work/src"
mkdir -p "$work/src"
tar -C "$tree" --exclude=./build --exclude=./.git -cf - . | tar -C "$work/src" -xf -
rm -rf "$work/src/bench/quality"
git -C "$repo" archive "$rev" bench/quality | tar -x -C "$work/src"
if ! grep -q 'bench/quality' "$work/src/CMakeLists.txt"; then
  printf '\nadd_subdirectory(bench/quality)\n' >> "$work/src/CMakeLists.txt"
fi
cmake -S "$work/src" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILLET_BUILD_TESTS=OFF -DQUILLET_BUILD_BENCH=ON >/dev/null
cmake --build "$work/build" -j4 --target quality-bench >/dev/null
echo "quality bench of $rev on $tree" >&2
exec "$work/build/bench/quality/quality-bench" "$@"

#!/usr/bin/env bash
# Bounded reading, measured on the tool: the peak memory (max RSS from
# /usr/bin/time -v) of `quillet detect` refusing a sparse 3 GB file (from its
# size, and with --max-file-size 0 from its first bytes), /dev/zero and a FIFO;
# then the time of reading one TIFF of N pages against N one-page TIFFs.
#   bench/input_bounds.sh [BUILD_DIR] [PAGES] [REPEATS]
set -euo pipefail

build=${1:-build/release}
pages=${2:-4000}
repeats=${3:-3}
tool=$build/quillet
work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-input-bounds.XXXXXX")
trap 'rm -rf "$work"' EXIT

truncate -s 3G "$work/huge.tif"
mkfifo "$work/pipe.tif"

peak() {  # label, then the tool's arguments
  local label=$1
  shift
  local rc=0
  /usr/bin/time -v timeout 60 "$tool" "$@" >/dev/null 2>"$work/time.txt" || rc=$?
  local kb
  kb=$(grep 'Maximum resident set size' "$work/time.txt" | awk '{print $NF}')
  local why
  why=$(grep '^quillet:' "$work/time.txt" | head -1)
  printf '%-34s exit %d, max RSS %6.1f MB  %s\n' "$label" "$rc" "$(awk -v k="$kb" 'BEGIN {print k / 1024}')" "$why"
}

echo "machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GB", $2 / 1048576}' /proc/meminfo)"
peak "3 GB sparse file" detect "$work/huge.tif"
peak "3 GB sparse file, no size limit" detect --max-file-size 0 "$work/huge.tif"
peak "/dev/zero" detect /dev/zero
peak "FIFO" detect "$work/pipe.tif"

"$build/bench/tiff_pages_bench" "$pages" "$repeats" "$work/pages"

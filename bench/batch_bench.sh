#!/usr/bin/env bash
# Batch figures of the tool, measured in one run so that the ratios share the
# machine's load: pages/s of `erase --out-dir` with --jobs 1 and --jobs N on A4
# 300 dpi PNG pages (G4 TIFF out), the cost of a one-pass `erase --json
# --templates` against a plain `erase` of one page, and the batch's peak memory.
#   bench/batch_bench.sh [BUILD_DIR] [PAGES] [JOBS] [REPEATS]
set -euo pipefail

build=${1:-build/release}
pages=${2:-200}
jobs=${3:-$(( $(nproc) < 8 ? $(nproc) : 8 ))}
repeats=${4:-3}
tool=$build/quillet
work=$(mktemp -d "${TMPDIR:-/tmp}/quillet-batch-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

median() { /usr/bin/python3 -c 'import statistics,sys; print("%.4f" % statistics.median(float(x) for x in sys.argv[1:]))' "$@"; }
now() { date +%s.%N; }

echo "machine: $(nproc) cores, load before: $(cut -d' ' -f1-3 /proc/loadavg)"
"$build/make-sample-folder" "$work/in" "$pages" >/dev/null

rates1=(); ratesN=()
for r in $(seq "$repeats"); do
  for j in 1 "$jobs"; do
    rm -rf "$work/out"
    t0=$(now)
    "$tool" erase --quiet --jobs "$j" --out-dir "$work/out" "$work/in" >/dev/null
    t1=$(now)
    rate=$(/usr/bin/python3 -c "print($pages / ($t1 - $t0))")
    if [ "$j" = 1 ]; then rates1+=("$rate"); else ratesN+=("$rate"); fi
    echo "  run $r, --jobs $j: $rate pages/s"
  done
done
m1=$(median "${rates1[@]}"); mN=$(median "${ratesN[@]}")
echo "batch erase of $pages pages: --jobs 1 $m1 pages/s, --jobs $jobs $mN pages/s (medians of $repeats)"
echo "speed-up: $(/usr/bin/python3 -c "print('%.2f' % ($mN / $m1))") x, target $(/usr/bin/python3 -c "print('%.1f' % (0.7 * $jobs))") x"

rm -rf "$work/out"
/usr/bin/time -v "$tool" erase --quiet --jobs "$jobs" --out-dir "$work/out" "$work/in" 2>"$work/time.txt" >/dev/null
peak=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time.txt")
echo "peak memory, --jobs $jobs: $(( peak / 1024 )) MB, limit $(( jobs * 40 + 50 )) MB"

page=$work/in/page-0000.png
"$tool" template "$page" --id 1 --out "$work/forms.tpl" >/dev/null
"$tool" template "$work/in/page-0001.png" --id 2 --out "$work/forms.tpl" --append >/dev/null
plain=(); onepass=()
for r in $(seq 15); do
  t0=$(now); "$tool" erase "$page" "$work/plain.tif" >/dev/null; t1=$(now)
  "$tool" erase "$page" "$work/one.tif" --json --templates "$work/forms.tpl" >/dev/null; t2=$(now)
  plain+=("$(/usr/bin/python3 -c "print($t1 - $t0)")"); onepass+=("$(/usr/bin/python3 -c "print($t2 - $t1)")")
done
mp=$(median "${plain[@]}"); mo=$(median "${onepass[@]}")
echo "one page: plain erase $mp s, erase --json --templates $mo s (medians of 15): $(/usr/bin/python3 -c "print('%.3f' % ($mo / $mp))") x, target <= 1.1 x"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"

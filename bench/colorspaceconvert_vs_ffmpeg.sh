#!/usr/bin/env bash
# ColorSpaceConvert, BT.709 to BT.601 limited, on 1080p 4:2:0 and 4:2:2:
#  1. the filter alone in the host, each CPU level on one thread and pooled, as
#     a ratio to a memcpy of the frame (the Google Benchmark);
#  2. side by side in one run on the same Y4M file, whole processes, the best of
#     five: kevra-run pooled and on one thread against ffmpeg's colorspace
#     filter at its default threading and on one thread;
#  3. kevra-run pooled against one thread in paired runs (median ratio).
# Usage: bench/colorspaceconvert_vs_ffmpeg.sh [build dir, default build/release] [frames, default 200] [pairs, default 7]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
frames=${2:-200}
pairs=${3:-7}
runner=$build/bin/kevra-run
bench=$build/bench/kevra_bench_colorspaceconvert
[ -x "$runner" ] && [ -x "$bench" ] || { echo "no runner or benchmark in $build (build first)" >&2; exit 1; }
. bench/timing.sh
use_work_dir

echo "== the filter in the host, x_memcpy per CPU level"
"$bench" --benchmark_min_time=0.5 2>/dev/null | awk '/^(Memcpy|ColorSpaceConvert)/ {
  t = $2; for (i = 1; i <= NF; ++i) if ($i ~ /^x_memcpy=/) x = substr($i, 10)
  printf "%-60s %9.0f us  x_memcpy %s\n", $1, t / 1000, x }'

peer="colorspace=all=bt601-6-625:iall=bt709:fast=1"
in=""
k_mt() { "$runner" -q -i "$in" -o /dev/null -f ColorSpaceConvert -c "Config(0, 1, 0, 0, 1)"; }
k_st() { "$runner" -q -i "$in" -o /dev/null -f ColorSpaceConvert -c "Config(0, 1, 0, 0, 0)"; }
f_auto() { ffmpeg -v error -nostdin -i "$in" -vf "$peer" -f null -; }
f_one() { ffmpeg -v error -nostdin -threads 1 -filter_threads 1 -i "$in" -vf "$peer" -f null -; }
k_none() { "$runner" -q -i "$in" -o /dev/null -f RemoveFrames -c "Config(0, 0, 2)"; }
per_frame() { awk -v t="$1" -v n="$frames" 'BEGIN {printf "%.3f ms/frame", t / n / 1e6}'; }

for pix in yuv420p yuv422p; do
  in="$work/$pix.y4m"
  ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=50" -frames:v "$frames" -pix_fmt "$pix" \
    -f yuv4mpegpipe "$in"
  cat "$in" >/dev/null  # warm the page cache
  echo
  echo "== $frames frames 1920x1080 $pix, whole process, best of five"
  a=$(best k_mt) b=$(best k_st) c=$(best f_auto) d=$(best f_one) e=$(best k_none)
  printf '%-52s %s s  %s\n' "kevra-run ColorSpaceConvert pooled" "$(ms "$a")" "$(per_frame "$a")"
  printf '%-52s %s s  %s\n' "kevra-run ColorSpaceConvert one thread" "$(ms "$b")" "$(per_frame "$b")"
  printf '%-52s %s s  %s\n' "ffmpeg -vf colorspace (its threading)" "$(ms "$c")" "$(per_frame "$c")"
  printf '%-52s %s s  %s\n' "ffmpeg -vf colorspace -threads 1 -filter_threads 1" "$(ms "$d")" "$(per_frame "$d")"
  printf '%-52s %s s  %s\n' "kevra-run, an in-place filter that changes nothing" "$(ms "$e")" "$(per_frame "$e")"
  printf 'ffmpeg time / kevra time (pooled): %s (above 1: kevra ahead)\n' "$(ratio "$c" "$a")"
  compare_pair "pooled/single $pix" "$pairs" k_mt k_st
done

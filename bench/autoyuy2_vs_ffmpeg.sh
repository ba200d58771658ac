#!/usr/bin/env bash
# Side by side in one run on the same 1080p 4:2:0 Y4M file, each whole process:
# AutoYUY2 through kevra-run into each output, pooled and on one thread, and
# ffmpeg's chroma up-sampling to 4:2:2 by its scaler, frame-based (bilinear,
# the same result as the progressive mode) and field-based (scale=interl=1).
# Pooled against one thread is taken in paired runs (the two in turn, the ratio
# pair by pair, the median reported); the other figures are the best of five.
# Usage: bench/autoyuy2_vs_ffmpeg.sh [build dir, default build/release] [frames, default 200] [pairs, default 5]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build=${1:-build/release}
frames=${2:-200}
pairs=${3:-5}
use_runner "$build"
use_work_dir

ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=50" -vf tinterlace=interleave_top -frames:v "$frames" \
  -pix_fmt yuv420p -f yuv4mpegpipe "$work/in.y4m"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=50" -frames:v "$((frames / 2))" -pix_fmt yuv420p10le \
  -strict -1 -f yuv4mpegpipe "$work/in10.y4m"
cat "$work"/*.y4m >/dev/null  # warm the page cache

nanos() {  # command...: nanoseconds of one run
  local s
  s=$(date +%s%N)
  "$@" >/dev/null 2>&1
  echo $(($(date +%s%N) - s))
}

kevra() {  # input, output, mode, mt
  "$runner" -q -i "$1" -o /dev/null -f AutoYUY2 -c "Config($2, $3, 4, $4)"
}

echo "clips: $frames frames 1920x1080 4:2:0 8-bit, $((frames / 2)) frames 10-bit; $(nproc) processors"
printf '%-44s %9s %7s   %s\n' "AutoYUY2 through kevra-run" "pooled s" "fps" "pooled/single wall, median of $pairs pairs [min max]"
for input in in.y4m in10.y4m; do
  n=$frames
  [ "$input" = in10.y4m ] && n=$((frames / 2))
  for output in 0 1 2; do
    [ "$input" = in10.y4m ] && [ "$output" -ne 2 ] && continue
    for mode in 0 1 2 3; do
      ratios=()
      last=0
      for ((i = 0; i < pairs; ++i)); do
        mt=$(nanos kevra "$work/$input" "$output" "$mode" 1)
        st=$(nanos kevra "$work/$input" "$output" "$mode" 0)
        ratios+=("$(awk -v a="$mt" -v b="$st" 'BEGIN {printf "%.3f", a / b}')")
        last=$mt
      done
      sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
      printf '%-44s %9s %7s   %s [%s %s]\n' "$input Config($output, $mode, 4, mt)" "$(ms "$last")" \
        "$(fps "$n" "$last")" "$(printf '%s\n' "${ratios[@]}" | median)" "$(head -1 <<<"$sorted")" \
        "$(tail -1 <<<"$sorted")"
    done
  done
done

peer() {  # filter, threads
  ffmpeg -nostdin -v error -i "$work/in.y4m" -threads "$2" -filter_threads "$2" -vf "$1" -f null -
}
peer_auto() { peer "$1" 0; }
peer_one() { peer "$1" 1; }
progressive="scale=flags=bilinear+accurate_rnd+bitexact,format=yuv422p"
interlaced="scale=interl=1,format=yuv422p"
echo
printf '%-44s %9s %7s\n' "whole process, best of five" "s" "fps"
for mt in 1 0; do
  for mode in 0 1; do
    t=$(best kevra "$work/in.y4m" 2 "$mode" "$mt")
    printf '%-44s %9s %7s\n' "kevra-run AutoYUY2 Config(2, $mode, 4, $mt)" "$(ms "$t")" "$(fps "$frames" "$t")"
  done
done
for f in "$progressive" "$interlaced"; do
  t=$(best peer_auto "$f")
  printf '%-44s %9s %7s\n' "ffmpeg -vf ${f%%,*} (its threads)" "$(ms "$t")" "$(fps "$frames" "$t")"
  t=$(best peer_one "$f")
  printf '%-44s %9s %7s\n' "ffmpeg -vf ${f%%,*} -threads 1" "$(ms "$t")" "$(fps "$frames" "$t")"
done

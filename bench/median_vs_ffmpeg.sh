#!/usr/bin/env bash
# Side by side in one run on the same 1080p 4:2:0 Y4M file: Median's square
# window at threshold 0 through kevra-run against ffmpeg's median filter of the
# same radius (the same output inside the frame), each whole process, the best
# of five runs; pooled against ffmpeg's default filter threading, one thread
# against -filter_threads 1. Each side's run of its filter doing nothing
# (Median's radius 0 copies the planes; ffmpeg's null) is taken off to give the
# filter's own time per frame.
# Usage: bench/median_vs_ffmpeg.sh [build dir, default build/release] [frames, default 50] [radii, default "1 5 50"]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build=${1:-build/release}
frames=${2:-50}
radii=${3:-1 5 50}
use_runner "$build"

use_work_dir
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -vf noise=alls=30:allf=t -frames:v "$frames" \
  -pix_fmt yuv420p -f yuv4mpegpipe "$work/in.y4m"

kevra() { "$runner" -q -i "$work/in.y4m" -o /dev/null -f Median -c "Config($1, $1, $1, 0, 0, 0, 0, 1, 0, 0, 0, 0, $2)"; }
peer() { ffmpeg -v error ${2:+-filter_threads "$2"} -i "$work/in.y4m" -vf "median=radius=$1" -f null -; }
peer_null() { ffmpeg -v error -i "$work/in.y4m" -vf null -f null -; }
per_frame() { printf '%d.%03d' $(($1 / 1000000)) $((($1 / 1000) % 1000)); }  # nanoseconds as milliseconds

cat "$work/in.y4m" >/dev/null  # warm the page cache
printf 'clip: %d frames 1920x1080 4:2:0 Y4M; milliseconds per frame, whole process\n' "$frames"
e=$(best kevra 0 1)
n=$(best peer_null)
printf 'kevra-run Median radius 0 (a copy):   %s\n' "$(per_frame $((e / frames)))"
printf 'ffmpeg -vf null:                      %s\n' "$(per_frame $((n / frames)))"
for r in $radii; do
  k_mt=$(best kevra "$r" 1)
  k_st=$(best kevra "$r" 0)
  f_auto=$(best peer "$r" "")
  f_one=$(best peer "$r" 1)
  printf 'radius %s:\n' "$r"
  printf '  kevra-run Median pooled:            %s\n' "$(per_frame $((k_mt / frames)))"
  printf '  kevra-run Median 1 thread:          %s\n' "$(per_frame $((k_st / frames)))"
  printf '  ffmpeg median (its threads):        %s\n' "$(per_frame $((f_auto / frames)))"
  printf '  ffmpeg median -filter_threads 1:    %s\n' "$(per_frame $((f_one / frames)))"
  own_k=$(((k_mt - e) / frames)) own_ks=$(((k_st - e) / frames))
  own_f=$(((f_auto - n) / frames)) own_fs=$(((f_one - n) / frames))
  # A filter cheaper than the noise of the copy run leaves nothing to divide by:
  # its own time is then the benchmark's (kevra_bench_median).
  if [ "$own_k" -le 0 ] || [ "$own_ks" -le 0 ]; then
    printf '  the filter alone per frame: kevra within the noise of the copy run; ffmpeg %s, %s 1 thread\n' \
      "$(per_frame "$own_f")" "$(per_frame "$own_fs")"
    continue
  fi
  printf '  the filter alone per frame: kevra %s pooled, %s 1 thread; ffmpeg %s, %s 1 thread\n' \
    "$(per_frame "$own_k")" "$(per_frame "$own_ks")" "$(per_frame "$own_f")" "$(per_frame "$own_fs")"
  printf '  ffmpeg / kevra, the filter alone: %s pooled, %s on 1 thread\n' "$(ratio "$own_f" "$own_k")" \
    "$(ratio "$own_fs" "$own_ks")"
done

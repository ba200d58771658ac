#!/usr/bin/env bash
# Side by side in one run, whole processes on the same 1080p Y4M files:
# AddBorder pillarboxing 1440x1080 to 1920x1080 against ffmpeg's pad, and
# ChromaShift moving Cb 3 chroma samples left and Cr 1 right against ffmpeg's
# chromashift; the best of five runs each, ffmpeg with its own threads and
# with one, and the ratios.
# Usage: bench/spatial_vs_ffmpeg.sh [build dir, default build/release] [frames, default 200]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build=${1:-build/release}
frames=${2:-200}
use_runner "$build"

work=$(mktemp -d "${TMPDIR:-/tmp}/kevra-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
for size in 1440x1080 1920x1080; do
  ffmpeg -v error -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v "$frames" -pix_fmt yuv420p \
    -f yuv4mpegpipe "$work/$size.y4m"
done

kevra() { "$runner" -q -i "$work/$1.y4m" -o /dev/null -f "$2" -c "$3"; }
peer() { ffmpeg -v error -nostdin -threads "$1" -i "$work/$2.y4m" -vf "$3" -f null -; }

compare() {  # label, clip, filter, its Config, ffmpeg's filter graph
  local k f_auto f_one
  k=$(best kevra "$2" "$3" "$4")
  f_auto=$(best peer 0 "$2" "$5")
  f_one=$(best peer 1 "$2" "$5")
  printf '%-12s kevra-run %s s %s fps | ffmpeg -vf %s %s s %s fps, -threads 1 %s s %s fps\n' "$1" "$(ms "$k")" \
    "$(fps "$frames" "$k")" "$5" "$(ms "$f_auto")" "$(fps "$frames" "$f_auto")" "$(ms "$f_one")" \
    "$(fps "$frames" "$f_one")"
  printf '%-12s ffmpeg time / kevra time: %s (1 thread %s; above 1: kevra ahead)\n' "" "$(ratio "$f_auto" "$k")" \
    "$(ratio "$f_one" "$k")"
}

cat "$work"/*.y4m >/dev/null  # warm the page cache
printf 'clips: %d frames, 4:2:0 Y4M\n' "$frames"
compare AddBorder 1440x1080 AddBorder 'Config(0, 0, 240, 240, 0, 0, 0)' "pad=1920:1080:240:0:black"
compare ChromaShift 1920x1080 ChromaShift 'Config(1, 1, 6, 1, 0, 2, 0, 1, 0, 0, 1, 0)' "chromashift=cbh=-3:crh=1"

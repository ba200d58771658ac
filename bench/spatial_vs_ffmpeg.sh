#!/usr/bin/env bash
# Side by side in one run, whole processes on the same 1080p Y4M files:
# AddBorder pillarboxing 1440x1080 to 1920x1080 against ffmpeg's pad, and
# ChromaShift moving Cb 3 chroma samples left and Cr 1 right against ffmpeg's
# chromashift, on 4:2:0 and on RGB32 (raw BGRA frames); the best of five runs
# each, ffmpeg with its own threads and with one, and the ratios. ffmpeg's
# chromashift takes no RGB: it gets the frames converted to 4:4:4 YCbCr and
# back by the scalers its graph puts around it, the same round trip that
# ChromaShift makes on RGB32.
# Usage: bench/spatial_vs_ffmpeg.sh [build dir, default build/release] [frames, default 200]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build=${1:-build/release}
frames=${2:-200}
use_runner "$build"

use_work_dir
for size in 1440x1080 1920x1080; do
  ffmpeg -v error -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v "$frames" -pix_fmt yuv420p \
    -f yuv4mpegpipe "$work/$size.y4m"
done
ffmpeg -v error -i "$work/1920x1080.y4m" -pix_fmt bgra -f rawvideo "$work/1920x1080.bgra"

# The clips by file name: Y4M, or raw BGRA frames (RGB32) of 1920x1080 at 25 fps,
# which ffmpeg's graph gives back as BGRA.
rgb="-f rawvideo -pix_fmt bgra -s 1920x1080 -r 25"
kevra() {
  case $1 in
    *.bgra) "$runner" -q --raw 1920x1080:bgra:25 -i "$work/$1" -o /dev/null --raw-out -f "$2" -c "$3" ;;
    *) "$runner" -q -i "$work/$1" -o /dev/null -f "$2" -c "$3" ;;
  esac
}
peer() {
  case $2 in
    *.bgra) ffmpeg -v error -nostdin -threads "$1" $rgb -i "$work/$2" -vf "$3,format=bgra" -f null - ;;
    *) ffmpeg -v error -nostdin -threads "$1" -i "$work/$2" -vf "$3" -f null - ;;
  esac
}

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

cat "$work"/*.y4m "$work"/*.bgra >/dev/null  # warm the page cache
printf 'clips: %d frames, 4:2:0 Y4M and RGB32\n' "$frames"
compare AddBorder 1440x1080.y4m AddBorder 'Config(0, 0, 240, 240, 0, 0, 0)' "pad=1920:1080:240:0:black"
compare ChromaShift 1920x1080.y4m ChromaShift 'Config(1, 1, 6, 1, 0, 2, 0, 1, 0, 0, 1, 0)' "chromashift=cbh=-3:crh=1"
compare ChromaRGB32 1920x1080.bgra ChromaShift 'Config(1, 1, 7, 1, 1, 7, 0, 1, 0, 0, 1, 0)' "chromashift=cbh=-7:crh=-7"

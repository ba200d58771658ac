#!/usr/bin/env bash
# Whole process, pooled against one thread: Deinterlace through kevra-run on
# 1080p 4:2:0, 1080p RGB32 and 2160p 4:2:0, in paired runs (pooled and single
# in turn, the ratio taken pair by pair, the median reported), wall and CPU.
# Usage: bench/pooled_vs_single.sh [build dir, default build/release] [pairs, default 7] [mode, default 2]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build=${1:-build/release}
pairs=${2:-7}
mode=${3:-2}
use_runner "$build"
use_work_dir

ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=50" -frames:v 200 -pix_fmt yuv420p \
  -f yuv4mpegpipe "$work/hd420.y4m"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=50" -frames:v 100 -pix_fmt bgra -f rawvideo \
  "$work/hdrgb.raw"
ffmpeg -v error -f lavfi -i "testsrc2=size=3840x2160:rate=50" -frames:v 50 -pix_fmt yuv420p \
  -f yuv4mpegpipe "$work/uhd420.y4m"

input=()
pooled() { "$runner" -q "${input[@]}" -o /dev/null -f Deinterlace -c "Config($mode, 0, 1, \"\")"; }
single() { "$runner" -q "${input[@]}" -o /dev/null -f Deinterlace -c "Config($mode, 0, 0, \"\")"; }
compare() {  # label, input arguments...
  local label=$1
  shift
  input=("$@")
  compare_pair "$label" "$pairs" pooled single
}

cat "$work"/* >/dev/null  # warm the page cache
echo "Deinterlace Config($mode, 0, mt, \"\"), $pairs pairs, $(nproc) processors"
compare "1080p 4:2:0 (200)" -i "$work/hd420.y4m"
compare "1080p RGB32 (100)" --raw 1920x1080:bgra -i "$work/hdrgb.raw"
compare "2160p 4:2:0 (50)" -i "$work/uhd420.y4m"

#!/usr/bin/env bash
# Side by side in one run on the same 1080p clip: RGBConvert through kevra-run
# (RGB32 to 4:2:0, and 4:2:0 to RGB32) against ffmpeg's zscale and scale doing
# the same conversion, each whole process, the best of five runs, with the wall
# time per frame; then RGBConvert pooled against one thread in paired runs (the
# median ratio of the pairs).
# Usage: bench/rgbconvert_vs_ffmpeg.sh [build dir, default build/release] [frames, default 100]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build=${1:-build/release}
frames=${2:-100}
use_runner "$build"

use_work_dir
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames:v "$frames" -pix_fmt yuv420p \
  -f yuv4mpegpipe "$work/in.y4m"
ffmpeg -v error -i "$work/in.y4m" -pix_fmt bgra -f rawvideo "$work/in.bgra"
cat "$work/in.y4m" "$work/in.bgra" >/dev/null  # warm the page cache

raw="-f rawvideo -pix_fmt bgra -s 1920x1080 -r 25"
k_to420() { "$runner" -q --raw 1920x1080:bgra:25 -i "$work/in.bgra" -o /dev/null -f RGBConvert -c "Config(1, 0, 3, 0, ${1})"; }
k_toRgb() { "$runner" -q -i "$work/in.y4m" -o /dev/null --raw-out -f RGBConvert -c "Config(1, 0, 0, 0, ${1})"; }
k_to420_mt() { k_to420 1; }
k_to420_st() { k_to420 0; }
k_toRgb_mt() { k_toRgb 1; }
k_toRgb_st() { k_toRgb 0; }
z_to420() { ffmpeg -v error $raw -i "$work/in.bgra" -vf zscale=matrix=470bg:range=limited,format=yuv420p -f null -; }
z_toRgb() { ffmpeg -v error -i "$work/in.y4m" -vf zscale=matrixin=470bg:rangein=limited,format=gbrp -f null -; }
s_to420() { ffmpeg -v error $raw -i "$work/in.bgra" -vf scale=out_color_matrix=bt601:out_range=tv,format=yuv420p -f null -; }
s_toRgb() { ffmpeg -v error -i "$work/in.y4m" -vf scale=in_color_matrix=bt601:in_range=tv,format=bgra -f null -; }

printf 'clip: %d frames 1920x1080\n' "$frames"
for way in to420 toRgb; do
  kmt=$(best k_${way}_mt)
  kst=$(best k_${way}_st)
  z=$(best z_${way})
  s=$(best s_${way})
  per() { awk -v t="$1" -v n="$frames" 'BEGIN { printf "%.2f", t / 1e6 / n }'; }
  printf '%s: kevra pooled %s ms/frame, kevra 1 thread %s ms/frame, zscale %s ms/frame, scale %s ms/frame\n' \
    "$way" "$(per "$kmt")" "$(per "$kst")" "$(per "$z")" "$(per "$s")"
  printf '%s: zscale / kevra pooled %s, scale / kevra pooled %s (above 1: kevra ahead)\n' \
    "$way" "$(ratio "$z" "$kmt")" "$(ratio "$s" "$kmt")"
done
echo "kevra pooled / kevra 1 thread, 7 pairs (below 1: pooled faster)"
compare_pair "to420" 7 k_to420_mt k_to420_st
compare_pair "toRgb" 7 k_toRgb_mt k_toRgb_st

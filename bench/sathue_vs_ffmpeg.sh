#!/usr/bin/env bash
# Side by side in one run on the same 1080p clips: Sat/Hue/Bright/Contr through
# kevra-run against ffmpeg's eq and hue filters (saturation, brightness,
# contrast, then a hue turn), on 4:2:0 Y4M and on raw RGB32, each whole
# process, the best of five runs. The two scale contrast about different
# levels (black here, mid-grey in eq), so the pictures differ; the work is alike.
# Usage: bench/sathue_vs_ffmpeg.sh [build dir, default build/release] [frames, default 200]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build=${1:-build/release}
frames=${2:-200}
use_runner "$build"

use_work_dir
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames:v "$frames" -pix_fmt yuv420p \
  -f yuv4mpegpipe "$work/in.y4m"
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames:v "$frames" -pix_fmt bgra \
  -f rawvideo "$work/in.raw"

# sat +30 %, hue 45 degrees, brightness +10, contrast +20 % (the hue turn on planar frames only).
kevra420() { "$runner" -q -i "$work/in.y4m" -o /dev/null -f 'Sat/Hue/Bright/Contr' -c "Config(30, $1, 10, 20, 0, 0, 1, 1, $2, 0)"; }
kevrargb() { "$runner" -q --raw 1920x1080:bgra:25 -i "$work/in.raw" -o /dev/null -f 'Sat/Hue/Bright/Contr' -c "Config(30, 0, 10, 20, 0, 0, 1, 1, $1, 0)"; }
k420_mt() { kevra420 45 1; }
k420_st() { kevra420 45 0; }
krgb_mt() { kevrargb 1; }
krgb_st() { kevrargb 0; }
eq="eq=contrast=1.2:brightness=0.04:saturation=1.3"
f420() { ffmpeg -v error -threads "$1" -i "$work/in.y4m" -vf "$eq,hue=h=45" -f null -; }
frgb() { ffmpeg -v error -threads "$1" -f rawvideo -pix_fmt bgra -s 1920x1080 -r 25 -i "$work/in.raw" \
  -vf "$eq" -pix_fmt bgra -f null -; }
f420_auto() { f420 0; }
f420_one() { f420 1; }
frgb_auto() { frgb 0; }
frgb_one() { frgb 1; }

cat "$work/in.y4m" "$work/in.raw" >/dev/null  # warm the page cache
a=$(best k420_mt); b=$(best k420_st); c=$(best f420_auto); d=$(best f420_one)
e=$(best krgb_mt); f=$(best krgb_st); g=$(best frgb_auto); h=$(best frgb_one)
printf 'clips: %d frames 1920x1080, 4:2:0 Y4M and raw RGB32\n' "$frames"
printf '4:2:0 kevra-run pooled:                  %s s  %s fps\n' "$(ms "$a")" "$(fps "$frames" "$a")"
printf '4:2:0 kevra-run 1 thread:                %s s  %s fps\n' "$(ms "$b")" "$(fps "$frames" "$b")"
printf '4:2:0 ffmpeg -vf eq,hue (its threads):   %s s  %s fps\n' "$(ms "$c")" "$(fps "$frames" "$c")"
printf '4:2:0 ffmpeg -vf eq,hue -threads 1:      %s s  %s fps\n' "$(ms "$d")" "$(fps "$frames" "$d")"
printf 'RGB32 kevra-run pooled:                  %s s  %s fps\n' "$(ms "$e")" "$(fps "$frames" "$e")"
printf 'RGB32 kevra-run 1 thread:                %s s  %s fps\n' "$(ms "$f")" "$(fps "$frames" "$f")"
printf 'RGB32 ffmpeg -vf eq (its threads):       %s s  %s fps\n' "$(ms "$g")" "$(fps "$frames" "$g")"
printf 'RGB32 ffmpeg -vf eq -threads 1:          %s s  %s fps\n' "$(ms "$h")" "$(fps "$frames" "$h")"
printf 'ffmpeg time / kevra time (pooled): 4:2:0 %s, RGB32 %s (above 1: kevra ahead)\n' \
  "$(ratio "$c" "$a")" "$(ratio "$g" "$e")"

#!/usr/bin/env bash
# Side by side in one run on the same 1080p Y4M file: Deinterlace's [1 2 1]
# blend through kevra-run against ffmpeg's nearest peer, the pp filter's linear
# blend deinterlacer (pp=lb), each whole process, the best of five runs.
# Usage: bench/deinterlace_vs_ffmpeg.sh [build dir, default build/release] [frames, default 200]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build=${1:-build/release}
frames=${2:-200}
use_runner "$build"
peer="pp=lb"
filters=$(ffmpeg -hide_banner -filters 2>/dev/null || true)
if ! grep -qE '^ [A-Z.]{3} pp ' <<<"$filters"; then
  echo "this ffmpeg has no pp filter; using w3fdif, the nearest vertical blend it has" >&2
  peer="w3fdif"
fi

use_work_dir
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=50" -vf tinterlace=interleave_top -frames:v "$frames" \
  -pix_fmt yuv420p -f yuv4mpegpipe "$work/in.y4m"

kevra() { "$runner" -q -i "$work/in.y4m" -o /dev/null -f Deinterlace -c "Config(2, 0, ${1}, \"\")"; }
kevra_mt() { kevra 1; }
kevra_st() { kevra 0; }
peer_run() { ffmpeg -v error -threads "${1}" -i "$work/in.y4m" -vf "$peer" -f null -; }
peer_auto() { peer_run 0; }
peer_one() { peer_run 1; }

cat "$work/in.y4m" >/dev/null  # warm the page cache
k_mt=$(best kevra_mt)
k_st=$(best kevra_st)
f_auto=$(best peer_auto)
f_one=$(best peer_one)
printf 'clip: %d frames 1920x1080 4:2:0 Y4M\n' "$frames"
printf 'kevra-run Deinterlace Config(2, 0, 1) pooled:  %s s  %s fps\n' "$(ms "$k_mt")" "$(fps "$frames" "$k_mt")"
printf 'kevra-run Deinterlace Config(2, 0, 0) 1 thread: %s s  %s fps\n' "$(ms "$k_st")" "$(fps "$frames" "$k_st")"
printf 'ffmpeg -vf %s (its threads):              %s s  %s fps\n' "$peer" "$(ms "$f_auto")" "$(fps "$frames" "$f_auto")"
printf 'ffmpeg -vf %s -threads 1:                 %s s  %s fps\n' "$peer" "$(ms "$f_one")" "$(fps "$frames" "$f_one")"
printf 'ffmpeg time / kevra time (pooled): %s (above 1: kevra ahead)\n' "$(ratio "$f_auto" "$k_mt")"

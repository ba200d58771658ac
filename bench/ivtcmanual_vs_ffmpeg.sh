#!/usr/bin/env bash
# Side by side in one run on the same telecined 1080p Y4M file: IVTC Manual and
# RemoveFrames through kevra-run against ffmpeg's detelecine, each the whole
# process giving back the 24 fps film, the best of five runs, and the ratio.
# Usage: bench/ivtcmanual_vs_ffmpeg.sh [build dir, default build/release] [film frames, default 160]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build=${1:-build/release}
film=${2:-160}
use_runner "$build"

use_work_dir
frames=$((film * 5 / 4))
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=24000/1001" -vf telecine -frames:v "$frames" \
  -pix_fmt yuv420p -f yuv4mpegpipe "$work/tc.y4m"
echo "0 999999 2" >"$work/ranges.txt"

kevra() {
  "$runner" -q -i "$work/tc.y4m" -o /dev/null -f "IVTC Manual" -c "Config(0,1, \"$work/ranges.txt\")" \
    -f RemoveFrames -c 'Config(3, 1, 5)'
}
peer_run() { ffmpeg -v error -threads "${1}" -i "$work/tc.y4m" -vf detelecine -f null -; }
peer_auto() { peer_run 0; }
peer_one() { peer_run 1; }

cat "$work/tc.y4m" >/dev/null  # warm the page cache
k=$(best kevra)
f_auto=$(best peer_auto)
f_one=$(best peer_one)
printf 'clip: %d telecined frames (%d film frames) 1920x1080 4:2:0 Y4M\n' "$frames" "$film"
printf 'kevra-run IVTC Manual + RemoveFrames:  %s s  %s fps in\n' "$(ms "$k")" "$(fps "$frames" "$k")"
printf 'ffmpeg -vf detelecine (its threads):  %s s  %s fps in\n' "$(ms "$f_auto")" "$(fps "$frames" "$f_auto")"
printf 'ffmpeg -vf detelecine -threads 1:     %s s  %s fps in\n' "$(ms "$f_one")" "$(fps "$frames" "$f_one")"
printf 'ffmpeg time / kevra time: %s (above 1: kevra ahead)\n' "$(ratio "$f_auto" "$k")"

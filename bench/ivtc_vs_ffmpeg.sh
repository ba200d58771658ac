#!/usr/bin/env bash
# Side by side in one run on the same telecined clips: IVTC and RemoveFrames
# through kevra-run against ffmpeg's fieldmatch and decimate, each the whole
# process giving back the 24 fps film, the best of five runs, the ratio, and
# whether the two give the same frames (and where they part if not). Clips:
# 1920x1080 and 720x480 4:2:0 (720x480 is the size IVTC analyses, with no
# resample), and 1920x1080 YUYV (ffmpeg's filters take it as planar 4:2:2 and
# give it back packed, both without loss).
# Usage: bench/ivtc_vs_ffmpeg.sh [build dir, default build/release] [film frames, default 160]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build=${1:-build/release}
film=${2:-160}
use_runner "$build"

use_work_dir
frames=$((film * 5 / 4))

# The film's frames as both give them: identical, or the first that differs and how many do.
same_frames() {  # own output, peer output, bytes a frame
  if cmp -s "$1" "$2"; then
    echo "identical frames ($(($(stat -c %s "$1") / $3)))"
    return
  fi
  python3 - "$1" "$2" "$3" <<'EOF'
import sys
a, b, n = open(sys.argv[1], 'rb').read(), open(sys.argv[2], 'rb').read(), int(sys.argv[3])
fa, fb = len(a) // n, len(b) // n
diff = [i for i in range(min(fa, fb)) if a[i * n:(i + 1) * n] != b[i * n:(i + 1) * n]]
where = f"first at frame {diff[0]}" if diff else "none in the frames both have"
print(f"frames differ: {len(diff)} of {min(fa, fb)} ({where}); kevra {fa} frames, ffmpeg {fb}")
EOF
}

bench_clip() {  # size, pix_fmt, bytes a frame, ffmpeg's filter chain
  local size=$1 fmt=$2 bytes=$3 chain=$4
  # The film first, then its telecine: the two then hold the same samples.
  ffmpeg -v error -y -f lavfi -i "testsrc2=size=$size:rate=24000/1001" -frames:v "$film" -pix_fmt "$fmt" \
    -f rawvideo "$work/film.raw"
  ffmpeg -v error -y -f rawvideo -pix_fmt "$fmt" -s "$size" -r 24000/1001 -i "$work/film.raw" -vf telecine \
    -f rawvideo "$work/tc.raw"
  kevra() {
    "$runner" -q --raw "$size:$fmt:30000/1001" -i "$work/tc.raw" --raw-out -o "$1" -f IVTC \
      -f RemoveFrames -c 'Config(3, 1, 5)'
  }
  peer() {
    ffmpeg -v error -threads "$2" -f rawvideo -pix_fmt "$fmt" -s "$size" -r 30000/1001 -i "$work/tc.raw" \
      -vf "$chain" -f rawvideo -y "$1"
  }
  kevra_null() { kevra /dev/null; }
  peer_auto() { peer /dev/null 0; }
  peer_one() { peer /dev/null 1; }

  cat "$work/tc.raw" >/dev/null  # warm the page cache
  local k f_auto f_one
  k=$(best kevra_null)
  f_auto=$(best peer_auto)
  f_one=$(best peer_one)
  kevra "$work/own.raw"
  peer "$work/peer.raw" 0
  printf '\nclip: %d telecined frames (%d film frames) %s %s\n' "$frames" "$film" "$size" "$fmt"
  printf 'kevra-run IVTC + RemoveFrames:          %s s  %s fps in\n' "$(ms "$k")" "$(fps "$frames" "$k")"
  printf 'ffmpeg fieldmatch,decimate (threads):   %s s  %s fps in\n' "$(ms "$f_auto")" "$(fps "$frames" "$f_auto")"
  printf 'ffmpeg fieldmatch,decimate -threads 1:  %s s  %s fps in\n' "$(ms "$f_one")" "$(fps "$frames" "$f_one")"
  printf 'ffmpeg time / kevra time: %s (above 1: kevra ahead)\n' "$(ratio "$f_auto" "$k")"
  printf 'kevra against ffmpeg: %s\n' "$(same_frames "$work/own.raw" "$work/peer.raw" "$bytes")"
  printf 'kevra against the film: %s\n' "$(same_frames "$work/own.raw" "$work/film.raw" "$bytes")"
  printf 'ffmpeg against the film: %s\n' "$(same_frames "$work/peer.raw" "$work/film.raw" "$bytes")"
  rm -f "$work/own.raw" "$work/peer.raw" "$work/film.raw"
}

bench_clip 1920x1080 yuv420p $((1920 * 1080 * 3 / 2)) "fieldmatch=order=tff,decimate"
bench_clip 720x480 yuv420p $((720 * 480 * 3 / 2)) "fieldmatch=order=tff,decimate"
bench_clip 1920x1080 yuyv422 $((1920 * 1080 * 2)) "format=yuv422p,fieldmatch=order=tff,decimate,format=yuyv422"

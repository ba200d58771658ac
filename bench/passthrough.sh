#!/usr/bin/env bash
# Times the runner's empty chain against copying the file with cat, in one run,
# on a 1080p Y4M clip, and prints the ratio (target: at most 2).
# Usage: bench/passthrough.sh [build dir, default build/release] [frames, default 100]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build=${1:-build/release}
frames=${2:-100}
use_runner "$build"

use_work_dir
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames "$frames" -pix_fmt yuv420p \
  -f yuv4mpegpipe "$work/in.y4m"
size=$(stat -c %s "$work/in.y4m")

before_each() { rm -f "$work/out.y4m"; }
copy() { cat "$work/in.y4m" >"$work/out.y4m"; }
run() { "$runner" -q -i "$work/in.y4m" -o "$work/out.y4m"; }

copy  # warm the page cache
cat_s=$(best copy)
run_s=$(best run)
cmp -s "$work/in.y4m" "$work/out.y4m" || { echo "pass-through output differs from its input" >&2; exit 1; }
ratio=$((run_s * 100 / cat_s))
printf 'clip: %d frames 1920x1080 4:2:0, %d bytes\n' "$frames" "$size"
printf 'cat IN > OUT:            %s s\n' "$(ms "$cat_s")"
printf 'kevra-run -i IN -o OUT:  %s s\n' "$(ms "$run_s")"
printf 'ratio runner/cat:        %d.%02d (target <= 2)\n' $((ratio / 100)) $((ratio % 100))
[ "$ratio" -le 200 ]

#!/usr/bin/env bash
# Times the runner's empty chain against copying the file with cat, in one run,
# on a 1080p Y4M clip, and prints the ratio (target: at most 2).
# Usage: bench/passthrough.sh [build dir, default build/release] [frames, default 100]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
frames=${2:-100}
runner=$build/bin/kevra-run
[ -x "$runner" ] || { echo "no runner at $runner (build first)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames "$frames" -pix_fmt yuv420p \
  -f yuv4mpegpipe "$work/in.y4m"
size=$(stat -c %s "$work/in.y4m")

best() {  # command...: the fastest of five runs, in nanoseconds
  local best=0 t s
  for _ in 1 2 3 4 5; do
    rm -f "$work/out.y4m"
    s=$(date +%s%N)
    "$@"
    t=$(($(date +%s%N) - s))
    if [ "$best" -eq 0 ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
copy() { cat "$work/in.y4m" >"$work/out.y4m"; }
run() { "$runner" -q -i "$work/in.y4m" -o "$work/out.y4m"; }

copy  # warm the page cache
cat_s=$(best copy)
run_s=$(best run)
cmp -s "$work/in.y4m" "$work/out.y4m" || { echo "pass-through output differs from its input" >&2; exit 1; }
ms() { printf '%d.%03d' $(($1 / 1000000000)) $((($1 / 1000000) % 1000)); }
ratio=$((run_s * 100 / cat_s))
printf 'clip: %d frames 1920x1080 4:2:0, %d bytes\n' "$frames" "$size"
printf 'cat IN > OUT:            %s s\n' "$(ms "$cat_s")"
printf 'kevra-run -i IN -o OUT:  %s s\n' "$(ms "$run_s")"
printf 'ratio runner/cat:        %d.%02d (target <= 2)\n' $((ratio / 100)) $((ratio % 100))
[ "$ratio" -le 200 ]

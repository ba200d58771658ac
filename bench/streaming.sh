#!/usr/bin/env bash
# The runner's streaming frame path on a 1080p 4:2:0 Y4M clip, each case
# against its baseline in the same run: runs in pairs (baseline, then runner),
# the median of the pair ratios with their range.
#   pipe, empty chain:  cat clip | kevra-run -i - -o - | cat > /dev/null   against cat in its place (target <= 1.2)
#   pipe, Deinterlace:  the same with -f Deinterlace (mode 2, one thread)   against cat in its place
#   no-op in place:     kevra-run -i clip -o /dev/null -f RemoveFrames -c 'Config(0, 0, 2)'
#                                                                 against cat clip > /dev/null (target <= 1.5)
#   RemoveFrames:       Config(2, 1, 5) to /dev/null   against ffmpeg -vf select dropping the same frames (target < 1)
# Then the runner's peak memory on 100 and on 2000 frames through a pipe (from
# ffmpeg's test source, Deinterlace and RemoveFrames): it should not grow with the clip.
# Usage: bench/streaming.sh [build dir, default build/release] [frames, default 200] [pairs, default 9]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
frames=${2:-200}
pairs=${3:-9}
source bench/timing.sh
use_runner "$build"

# In memory where there is room, so that the disk does not decide.
base=/dev/shm
[ -d "$base" ] && [ -w "$base" ] || base=${TMPDIR:-/tmp}
use_work_dir "$base"
clip=$work/in.y4m
ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames "$frames" -pix_fmt yuv420p \
  -f yuv4mpegpipe "$clip"

now() { date +%s%N; }
elapsed() {  # command...: its wall time in nanoseconds
  local s
  s=$(now)
  "$@"
  echo $(($(now) - s))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ms() { printf '%d.%03d' $(($1 / 1000000000)) $((($1 / 1000000) % 1000)); }
fixed() { printf '%d.%02d' $(($1 / 1000)) $((($1 % 1000) / 10)); }  # thousandths as 1.23

missed=0
# name, target in thousandths (0: none), baseline function, runner function
compare() {
  local name=$1 target=$2 baseline=$3 candidate=$4 a b ratios=() as=() bs=()
  "$baseline"  # warm up both
  "$candidate"
  for _ in $(seq "$pairs"); do
    a=$(elapsed "$baseline")
    b=$(elapsed "$candidate")
    as+=("$a")
    bs+=("$b")
    ratios+=($((b * 1000 / a)))
  done
  local ra rb r lo hi verdict=""
  ra=$(printf '%s\n' "${as[@]}" | median)
  rb=$(printf '%s\n' "${bs[@]}" | median)
  r=$(printf '%s\n' "${ratios[@]}" | median)
  lo=$(printf '%s\n' "${ratios[@]}" | sort -n | head -1)
  hi=$(printf '%s\n' "${ratios[@]}" | sort -n | tail -1)
  if [ "$target" -gt 0 ]; then
    if [ "$r" -le "$target" ]; then verdict="  target <= $(fixed "$target"): met"; else
      verdict="  target <= $(fixed "$target"): MISSED"
      missed=1
    fi
  fi
  printf '%-22s baseline %s s  runner %s s  ratio %s [%s-%s]%s\n' "$name" "$(ms "$ra")" "$(ms "$rb")" \
    "$(fixed "$r")" "$(fixed "$lo")" "$(fixed "$hi")" "$verdict"
}

cat_pipe() { cat "$clip" | cat | cat >/dev/null; }
run_pipe() { cat "$clip" | "$runner" -q -i - -o - | cat >/dev/null; }
run_pipe_deinterlace() { cat "$clip" | "$runner" -q -i - -o - -f Deinterlace -c 'Config(2, 0, 0, "")' | cat >/dev/null; }
cat_null() { cat "$clip" >/dev/null; }
run_noop() { "$runner" -q -i "$clip" -o /dev/null -f RemoveFrames -c 'Config(0, 0, 2)'; }
run_remove() { "$runner" -q -i "$clip" -o /dev/null -f RemoveFrames -c 'Config(2, 1, 5)'; }
ffmpeg_select() { ffmpeg -nostdin -v error -i "$clip" -vf 'select=not(eq(mod(n\,5)\,2))' -f null -; }

printf 'clip: %d frames 1920x1080 4:2:0, %d bytes, in %s; %d pairs per case\n' "$frames" "$(stat -c %s "$clip")" \
  "$base" "$pairs"
compare "pipe, empty chain" 1200 cat_pipe run_pipe
compare "pipe, Deinterlace" 0 cat_pipe run_pipe_deinterlace
compare "no-op in place" 1500 cat_null run_noop
compare "RemoveFrames/select" 999 ffmpeg_select run_remove

peak() {  # frames: the runner's own peak memory on that many frames through a pipe
  ffmpeg -v error -f lavfi -i "testsrc2=size=1920x1080:rate=25" -frames "$1" -pix_fmt yuv420p -f yuv4mpegpipe - |
    "$runner" -i - -o /dev/null -f Deinterlace -c 'Config(2, 0, 0, "")' -f RemoveFrames -c 'Config(2, 1, 5)' 2>&1 |
    tr '\r' '\n' | sed -n 's/.*peak \([0-9.]*\) MiB.*/\1/p' | tail -1
}
printf 'peak memory, pipe through Deinterlace and RemoveFrames: 100 frames %s MiB, 2000 frames %s MiB\n' \
  "$(peak 100)" "$(peak 2000)"
[ "$missed" -eq 0 ]

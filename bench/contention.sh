#!/usr/bin/env bash
# Whole process, pooled against one thread, for every filter with a
# multithreading switch, at its default and at one heavier setting, at 720x480,
# 1080p and 2160p: on the machine as it is ("quiet") and beside one busy loop
# per processor that the script starts and stops itself ("busy"); then eight
# runs at once. Then the fixed costs: a filter that changes nothing against the
# empty chain (AddBorder with zero borders) at 720x480, and runs of one frame
# (ten runs a measurement).
#
# Each figure is the median over paired runs (pooled and single in turn, the
# order swapped every pair, the ratio taken pair by pair) of pooled / single,
# wall and CPU (user + system), with the smallest and largest wall ratio; the
# load average is printed before every section, since other work on the
# machine moves the ratios.
#
# Usage: bench/contention.sh [build dir, default build/release] [pairs, default 5] [sizes, default "480 1080 2160"]
# Environment: SECTIONS (default "quiet busy eight fixed") picks sections.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/timing.sh
build=${1:-build/release}
pairs=${2:-5}
sizes=${3:-480 1080 2160}
sections=${SECTIONS:-quiet busy eight fixed}
use_runner "$build"
use_work_dir

loops=()
stop_loops() {
  local pid
  for pid in "${loops[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${loops[@]}"; do wait "$pid" 2>/dev/null || true; done
  loops=()
}
trap 'stop_loops; rm -rf "$work"' EXIT
start_loops() {
  local i
  for ((i = 0; i < $(nproc); ++i)); do
    (while :; do :; done) &
    loops+=($!)
  done
  sleep 1
}
load() { echo "  load: $(cut -d' ' -f1-3 /proc/loadavg)"; }

# Inputs: progressive 4:2:0 and BGRA, and a telecined 4:2:0 clip, per size.
declare -A dims=([480]=720x480 [1080]=1920x1080 [2160]=3840x2160)
declare -A frames=([480]=190 [1080]=100 [2160]=25)
for s in $sizes; do
  ffmpeg -v error -f lavfi -i "testsrc2=size=${dims[$s]}:rate=25" -vf noise=alls=20:allf=t -frames:v "${frames[$s]}" \
    -pix_fmt yuv420p -f yuv4mpegpipe "$work/p$s.y4m"
  ffmpeg -v error -i "$work/p$s.y4m" -pix_fmt bgra -f rawvideo "$work/p$s.bgra"
  ffmpeg -v error -f lavfi -i "testsrc2=size=${dims[$s]}:rate=24000/1001" -vf telecine -frames:v "${frames[$s]}" \
    -pix_fmt yuv420p -f yuv4mpegpipe "$work/t$s.y4m"
done
ffmpeg -v error -f lavfi -i "testsrc2=size=720x480:rate=25" -frames:v 1 -pix_fmt yuv420p -f yuv4mpegpipe \
  "$work/one.y4m"
cat "$work"/* >/dev/null

# The cases: label, input kind (p: progressive, t: telecined, b: BGRA), then the
# filter arguments with MT standing for the switch (1 pooled, 0 single).
cases=(
  "Deinterlace m1|p|-f Deinterlace -c Config(1,0,MT,\"\")"
  "Deinterlace m2|p|-f Deinterlace -c Config(2,0,MT,\"\")"
  "Sat/Hue default|p|-f Sat/Hue/Bright/Contr -c Config(0,0,0,0,0,0,1,1,MT,1)"
  "Sat/Hue 30,45,10,20|p|-f Sat/Hue/Bright/Contr -c Config(30,45,10,20,0,0,1,1,MT,0)"
  "IVTC+RemoveFrames|t|-f IVTC -c Config(1,15,2,4,25,0,0,1,1,0,0,0,0,0,0,MT,\"\") -f RemoveFrames -c Config(3,1,5)"
  "IVTC deint.+Remove|t|-f IVTC -c Config(1,15,2,4,25,0,0,1,0,0,0,0,0,0,0,MT,\"\") -f RemoveFrames -c Config(3,1,5)"
  "Median 3x3|p|-f Median -c Config(1,1,1,17,11,8,0,1,0,0,0,0,MT)"
  "Median radius 2|p|-f Median -c Config(2,2,2,17,11,8,0,1,0,0,0,0,MT)"
  "AutoYUY2 default|p|-f AutoYUY2 -c Config(2,0,4,MT)"
  "AutoYUY2 automatic|p|-f AutoYUY2 -c Config(2,2,4,MT)"
  "RGBConvert to YV24|p|-f RGBConvert -c Config(1,0,0,0,MT)"
  "RGBConvert BGRA>420|b|-f RGBConvert -c Config(1,0,3,0,MT)"
  "ColorSpaceConvert|p|-f ColorSpaceConvert -c Config(0,1,0,0,MT)"
  "ColorSpaceConvert full|p|-f ColorSpaceConvert -c Config(0,1,0,1,MT)"
)

args=()
set_case() {  # case, size, switch: fills args
  local spec=$1 size=$2 mt=$3 kind filter
  kind=$(cut -d'|' -f2 <<<"$spec")
  filter=$(cut -d'|' -f3 <<<"$spec")
  case $kind in
    p) args=(-i "$work/p$size.y4m") ;;
    t) args=(-i "$work/t$size.y4m") ;;
    b) args=(--raw "${dims[$size]}:bgra:25" -i "$work/p$size.bgra") ;;
  esac
  read -r -a words <<<"${filter//MT/$mt}"
  args+=("${words[@]}")
}
# The arguments of a case's pooled and single runs, made before any timing.
prepare() {  # case, size
  set_case "$1" "$2" 1
  args_p=("${args[@]}")
  set_case "$1" "$2" 0
  args_s=("${args[@]}")
}
pooled() { "$runner" -q -o /dev/null "${args_p[@]}"; }
single() { "$runner" -q -o /dev/null "${args_s[@]}"; }

# paired LABEL A B: A/B as the median over $pairs pairs, the order swapped every pair.
paired() {
  local label=$1 a=$2 b=$3 i ta tb w=() c=()
  for ((i = 0; i < pairs; ++i)); do
    if ((i % 2 == 0)); then ta=$(measure "$a"); tb=$(measure "$b"); else tb=$(measure "$b"); ta=$(measure "$a"); fi
    w+=("$(awk -v x="${ta% *}" -v y="${tb% *}" 'BEGIN {printf "%.3f", (y > 0) ? x / y : 0}')")
    c+=("$(awk -v x="${ta#* }" -v y="${tb#* }" 'BEGIN {printf "%.3f", (y > 0) ? x / y : 0}')")
  done
  printf '  %-24s wall %s (%s-%s)  CPU %s   last: %s s %s s CPU / %s s %s s CPU\n' "$label" \
    "$(printf '%s\n' "${w[@]}" | median)" "$(printf '%s\n' "${w[@]}" | sort -g | head -1)" \
    "$(printf '%s\n' "${w[@]}" | sort -g | tail -1)" "$(printf '%s\n' "${c[@]}" | median)" \
    "${ta% *}" "${ta#* }" "${tb% *}" "${tb#* }"
}

every_case() {
  for size in $sizes; do
    echo " ${dims[$size]}, ${frames[$size]} frames: pooled / single"
    load
    for spec in "${cases[@]}"; do
      prepare "$spec" "$size"
      paired "$(cut -d'|' -f1 <<<"$spec")" pooled single
    done
  done
}

# Eight IVTC+RemoveFrames runs at once, all pooled against all single.
eight_pooled() { local j; for ((j = 0; j < 8; ++j)) do pooled & done; wait; }
eight_single() { local j; for ((j = 0; j < 8; ++j)) do single & done; wait; }

echo "$(nproc) processors, $pairs pairs"
for section in $sections; do
  case $section in
    quiet)
      echo "Quiet machine"
      every_case
      ;;
    busy)
      echo "Beside $(nproc) busy loops"
      start_loops
      every_case
      stop_loops
      ;;
    eight)
      echo "Eight IVTC+RemoveFrames runs at once: pooled / single"
      for size in $sizes; do
        load
        prepare "${cases[4]}" "$size"
        paired "${dims[$size]}" eight_pooled eight_single
      done
      ;;
    fixed)
      echo "Fixed costs against the empty chain (AddBorder with zero borders)"
      load
      # Ten runs a measurement: a run of one frame takes a few milliseconds.
      ten() { local i; for ((i = 0; i < 10; ++i)); do "$@"; done; }
      empty() { ten "$runner" -q -o /dev/null -i "$in" -f AddBorder -c 'Config(0,0,0,0,0,0,0)'; }
      nothing() { ten "$runner" -q -o /dev/null -i "$in" -f Sat/Hue/Bright/Contr -c 'Config(0,0,0,0,0,0,1,1,1,1)'; }
      pooled_ten() { ten pooled; }
      in=$work/p480.y4m
      [ -f "$in" ] && paired "Sat/Hue default, 720x480" nothing empty
      in=$work/one.y4m
      for spec in "${cases[@]}"; do
        [ "$(cut -d'|' -f2 <<<"$spec")" = p ] || continue
        prepare "$spec" 480
        args_p[1]=$in
        paired "$(cut -d'|' -f1 <<<"$spec"), one frame" pooled_ten empty
      done
      ;;
  esac
done

#!/usr/bin/env bash
# Side by side in one run, whole processes on the same 1080p Y4M files:
# AddBorder pillarboxing 1440x1080 to 1920x1080 against ffmpeg's pad, and
# ChromaShift moving Cb 3 chroma samples left and Cr 1 right against ffmpeg's
# chromashift; the fastest of five runs each, ffmpeg with its own threads and
# with one.
# Usage: bench/spatial_vs_ffmpeg.sh [build dir, default build/release] [frames, default 200]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
frames=${2:-200}
runner=$build/bin/kevra-run
[ -x "$runner" ] || { echo "no runner at $runner (build first)" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/kevra-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

for size in 1440x1080 1920x1080; do
  ffmpeg -v error -f lavfi -i "testsrc2=size=$size:rate=25" -frames:v "$frames" -pix_fmt yuv420p \
    -f yuv4mpegpipe "$work/$size.y4m"
done
cat "$work"/*.y4m >/dev/null  # warm the page cache

# Seconds of the fastest of five runs of a command.
fastest() {
  local TIMEFORMAT='%R' t all=()
  for _ in 1 2 3 4 5; do
    t=$({ time "$@" >/dev/null 2>&1; } 2>&1)
    all+=("$t")
  done
  printf '%s\n' "${all[@]}" | sort -g | head -1
}
kevra() { "$runner" -q -i "$work/$1.y4m" -o /dev/null -f "$2" -c "$3"; }
peer() { ffmpeg -v error -nostdin -threads "$1" -i "$work/$2.y4m" -vf "$3" -f null -; }

report() {  # label, kevra seconds, ffmpeg seconds (own threads), ffmpeg seconds (one thread)
  awk -v label="$1" -v k="$2" -v f="$3" -v f1="$4" -v n="$frames" 'BEGIN {
    printf "%-12s kevra-run %6.3f s %5.0f fps | ffmpeg %6.3f s %5.0f fps, 1 thread %6.3f s %5.0f fps | ffmpeg / kevra %.2f (1 thread %.2f)\n",
      label, k, n / k, f, n / f, f1, n / f1, f / k, f1 / k }'
}

printf 'clips: %d frames, 4:2:0 Y4M\n' "$frames"
pad="pad=1920:1080:240:0:black"
report "AddBorder" "$(fastest kevra 1440x1080 AddBorder 'Config(0, 0, 240, 240, 0, 0, 0)')" \
  "$(fastest peer 0 1440x1080 "$pad")" "$(fastest peer 1 1440x1080 "$pad")"
shift_graph="chromashift=cbh=-3:crh=1"
report "ChromaShift" "$(fastest kevra 1920x1080 ChromaShift 'Config(1, 1, 6, 1, 0, 2, 0, 1, 0, 0, 1, 0)')" \
  "$(fastest peer 0 1920x1080 "$shift_graph")" "$(fastest peer 1 1920x1080 "$shift_graph")"
echo "(above 1: kevra ahead)"

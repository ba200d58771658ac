# Timing helpers for the whole-process comparison scripts; source it.

# command...: the fastest of five runs, in nanoseconds; a function before_each,
# when the script defines one, runs untimed before every run.
best() {
  local best=0 t s
  for _ in 1 2 3 4 5; do
    if declare -F before_each >/dev/null; then before_each; fi
    s=$(date +%s%N)
    "$@"
    t=$(($(date +%s%N) - s))
    if [ "$best" -eq 0 ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}
ms() { printf '%d.%03d' $(($1 / 1000000000)) $((($1 / 1000000) % 1000)); }  # nanoseconds as seconds
fps() { echo $(($1 * 1000000000 / $2)); }                                   # frames, nanoseconds
ratio() {  # peer and own nanoseconds: "peer / own" with two decimals
  local r=$(($1 * 100 / $2))
  printf '%d.%02d' $((r / 100)) $((r % 100))
}
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }  # of stdin's lines

# One run of a command: "wall user+sys" in seconds.
measure() {
  local TIMEFORMAT='%R %U %S' out
  out=$({ time "$@" >/dev/null 2>&1; } 2>&1)
  awk '{printf "%s %.3f\n", $1, $2 + $3}' <<<"$out"
}

# compare_pair LABEL PAIRS A B: runs the shell functions A and B in turn PAIRS
# times and prints the median A/B ratio of wall and CPU time (with the
# smallest and largest wall ratio) and the last pair's times.
compare_pair() {
  local label=$1 pairs=$2 a=$3 b=$4
  local ratios_w=() ratios_c=() i ta tb
  for ((i = 0; i < pairs; ++i)); do
    ta=$(measure "$a")
    tb=$(measure "$b")
    ratios_w+=("$(awk -v x="${ta% *}" -v y="${tb% *}" 'BEGIN {printf "%.3f", x / y}')")
    ratios_c+=("$(awk -v x="${ta#* }" -v y="${tb#* }" 'BEGIN {printf "%.3f", (y > 0) ? x / y : 0}')")
  done
  printf '%-22s %s/%s wall %s (min %s max %s), CPU %s   last pair: %s s / %s s CPU, %s s / %s s CPU\n' \
    "$label" "$a" "$b" "$(printf '%s\n' "${ratios_w[@]}" | median)" \
    "$(printf '%s\n' "${ratios_w[@]}" | sort -g | head -1)" "$(printf '%s\n' "${ratios_w[@]}" | sort -g | tail -1)" \
    "$(printf '%s\n' "${ratios_c[@]}" | median)" "${ta% *}" "${ta#* }" "${tb% *}" "${tb#* }"
}

# Sets runner to the kevra-run of a build directory, or stops: every script times a built tree.
use_runner() {
  runner=$1/bin/kevra-run
  [ -x "$runner" ] || { echo "no runner at $runner (build first)" >&2; exit 1; }
}

# A scratch directory in $work (under the given directory, by default
# $TMPDIR or /tmp), removed when the script exits.
use_work_dir() {
  work=$(mktemp -d "${1:-${TMPDIR:-/tmp}}/kevra-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# Shared by the whole-process benchmark scripts; sourced from the repository root.

# bench_setup BUILD_DIR: $runner, the built kevra-run (the script stops when
# there is none), and $work, a scratch directory removed when the script ends.
bench_setup() {
  runner=$1/bin/kevra-run
  [ -x "$runner" ] || { echo "no runner at $runner (build first)" >&2; exit 1; }
  work=$(mktemp -d "${TMPDIR:-/tmp}/kevra-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}

# best COMMAND...: the fastest of five runs, in nanoseconds.
best() {
  local best=0 t s
  for _ in 1 2 3 4 5; do
    s=$(date +%s%N)
    "$@"
    t=$(($(date +%s%N) - s))
    if [ "$best" -eq 0 ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

# median: of the numbers on standard input, one a line.
median() { sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# ms NANOSECONDS: in seconds, three decimals.
ms() { printf '%d.%03d' $(($1 / 1000000000)) $((($1 / 1000000) % 1000)); }

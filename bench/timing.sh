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

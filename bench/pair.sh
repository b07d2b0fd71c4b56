#!/bin/bash
# Paired timing of two commands: runs A and B in turn, N times after a warm-up, and
# prints the median and min-max of the per-pair wall-time ratio A/B and of A's and
# B's peak memory ratio.  Usage: pair.sh LABEL RUNS 'COMMAND A' 'COMMAND B'
set -u
label=$1 runs=$2 a=$3 b=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
measure() {  # prints "seconds peak_kb"
  /usr/bin/time -f "%e %M" -o "$tmp/t" sh -c "$1" >/dev/null 2>&1
  cat "$tmp/t" | tail -1
}
measure "$a" >/dev/null; measure "$b" >/dev/null
for i in $(seq "$runs"); do
  ra=$(measure "$a"); rb=$(measure "$b")
  echo "$ra $rb"
done > "$tmp/runs"
awk -v label="$label" '
  function median(arr, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (arr[j] < arr[i]) { t = arr[i]; arr[i] = arr[j]; arr[j] = t }
    return n % 2 ? arr[(n + 1) / 2] : (arr[n / 2] + arr[n / 2 + 1]) / 2
  }
  { n++; ta = ($1 > 0.005 ? $1 : 0.005); tb = ($3 > 0.005 ? $3 : 0.005)
    r[n] = ta / tb; m[n] = $2 / ($4 > 0 ? $4 : 1); wa[n] = $1; wb[n] = $3
    if (n == 1 || r[n] < lo) lo = r[n]; if (n == 1 || r[n] > hi) hi = r[n] }
  END { printf "%-44s %6.2f  %5.2f-%-5.2f  %6.2fs %6.2fs  mem %5.2f\n", label, median(r, n), lo, hi, median(wa, n), median(wb, n), median(m, n) }
' "$tmp/runs"

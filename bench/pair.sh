#!/bin/bash
# Paired timing of two commands against a goal: runs A and B in turn, RUNS times after a
# warm-up, checks every run's exit status (and the size of the file each writes), and
# prints the median and min-max of the per-pair wall-time ratio A/B, both medians, the
# peak memory ratio, the goal and PASS or FAIL. Exit status 1 on FAIL.
# Usage: pair.sh LABEL GOAL 'COMMAND A' 'COMMAND B'   (PASS when the median ratio <= GOAL)
# Environment: RUNS (default 5), the fewest pairs: a short row takes more, as many as
# its warm-up pair says fill about PAIR_SECONDS (default 4), at most 25, since a tenth
# of a second is as much the host's as the programs'. OUT_A, OUT_B: the file each
# command writes, whose size must be the same on every run and non-zero (SIZE_A,
# SIZE_B: the size it must have);
# the file is removed after each run. START_A, START_B: start-up seconds, measured
# apart, taken off each run's time. MEM_GOAL: PASS also needs the median peak memory
# ratio A/B at most this.
set -u
label=$1 goal=$2 a=$3 b=$4
runs=${RUNS:-5}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# One run of command $1 writing file $2: prints "seconds peak_kb"; a fault is noted.
measure() {
    local cmd=$1 out=$2 want=$3 t0 t1 rc size
    t0=$EPOCHREALTIME
    /usr/bin/time -f "%M" -o "$tmp/t" sh -c "$cmd" >/dev/null 2>"$tmp/err"
    rc=$?
    t1=$EPOCHREALTIME
    if [ "$rc" != 0 ]; then
        echo "exit status $rc of: $cmd: $(head -c 200 "$tmp/err")" >>"$tmp/fault"
    fi
    if [ -n "$out" ]; then
        size=$(stat -c %s "$out" 2>/dev/null || echo 0)
        if [ "$size" = 0 ] || { [ -n "$want" ] && [ "$size" != "$want" ]; }; then
            echo "output of $size bytes (expected ${want:-some}) from: $cmd" >>"$tmp/fault"
        fi
        rm -f "$out"
    fi
    echo "$t0 $t1 $(tail -1 "$tmp/t")"
}

wa=$(measure "$a" "${OUT_A:-}" "${SIZE_A:-}")
wb=$(measure "$b" "${OUT_B:-}" "${SIZE_B:-}")
runs=$(echo "$wa $wb" | awk -v least="$runs" -v want="${PAIR_SECONDS:-4}" '{
  t = ($2 - $1) + ($5 - $4); n = t > 0 ? int(want / t + 0.999) : least
  if (n < least) n = least; if (n > 25) n = 25; if (n % 2 == 0 && n < 25) n++; print n }')
for _ in $(seq "$runs"); do
    ra=$(measure "$a" "${OUT_A:-}" "${SIZE_A:-}")
    rb=$(measure "$b" "${OUT_B:-}" "${SIZE_B:-}")
    echo "$ra $rb"
done >"$tmp/runs"
verdict=$(awk -v label="$label" -v goal="$goal" -v mgoal="${MEM_GOAL:-}" -v sa="${START_A:-0}" -v sb="${START_B:-0}" '
  function median(arr, n,   i, j, t) {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (arr[j] < arr[i]) { t = arr[i]; arr[i] = arr[j]; arr[j] = t }
    return n % 2 ? arr[(n + 1) / 2] : (arr[n / 2] + arr[n / 2 + 1]) / 2
  }
  { n++; ta = $2 - $1 - sa; tb = $5 - $4 - sb
    if (ta < 0.001) ta = 0.001; if (tb < 0.001) tb = 0.001
    r[n] = ta / tb; m[n] = $3 / ($6 > 0 ? $6 : 1); wa[n] = ta; wb[n] = tb
    if (n == 1 || r[n] < lo) lo = r[n]; if (n == 1 || r[n] > hi) hi = r[n] }
  END { med = median(r, n); mem = median(m, n); ok = med <= goal && (mgoal == "" || mem <= mgoal + 0)
        if (mgoal != "") goal = goal ", mem <= " mgoal
        printf "%-40s %5.3f  %4.2f-%-4.2f  %6.3fs %6.3fs  mem %5.2f  %2d pairs  goal <= %-4s %s\n", label, med, lo, hi, median(wa, n), median(wb, n), mem, n, goal, (ok ? "PASS" : "FAIL") }
' "$tmp/runs")
if [ -s "$tmp/fault" ]; then  # a failed or short run scores nothing
    printf '%-40s FAIL: %s\n' "$label" "$(head -1 "$tmp/fault")"
    exit 1
fi
echo "$verdict"
case $verdict in *PASS) exit 0 ;; *) exit 1 ;; esac

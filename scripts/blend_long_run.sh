#!/bin/sh
# The long run of the random blends: runs the fixed-seed cases in chunks side by side through
# the rondix test program's random blend run, then prints the table by request kind (cases,
# succeeded, refused, wrong, changed, checked against a closed form, seconds) summed over the
# chunks, and every case that came out wrong or changed the body on a refusal.
# Usage: scripts/blend_long_run.sh [build directory] [parallel jobs] [cases] [cases per chunk] [first case]
set -eu
build=${1:-build}
jobs=${2:-4}
cases=${3:-1000}
chunk=${4:-50}
first=${5:-0}
program="$build/tests/rondix_tests"
out=$(mktemp -d)
from=$first
end=$(( first + cases ))
while [ "$from" -lt "$end" ]; do
    n=$chunk; [ $(( from + n )) -gt "$end" ] && n=$(( end - from ))
    echo "$from $n"
    from=$(( from + n ))
done | xargs -P "$jobs" -L 1 sh -c \
    'RONDIX_BLEND_FROM=$0 RONDIX_BLEND_CASES=$1 timeout 3600 "'"$program"'" --gtest_filter="FixedSeed/RandomBlendRun.*/0" > "'"$out"'/chunk.$0.log" 2>&1 || echo "chunk from $0 ended with $?" >> "'"$out"'/chunk.$0.log"'
cat "$out"/chunk.*.log | awk '
    /^request +cases/ { table = 1; next }
    table && NF >= 8 {
        kind = $1; for (i = 2; i <= NF - 7; i++) kind = kind " " $i
        if (kind == "all") table = 0
        else { order[kind] = 1; for (j = 0; j < 7; j++) sum[kind, j] += $(NF - 6 + j) }
        next
    }
    { table = 0 }
    END {
        printf "%-18s %6s %9s %8s %6s %8s %11s %9s\n", "request", "cases", "succeeded", "refused", "wrong", "changed", "closed form", "seconds"
        for (k in order) {
            printf "%-18s %6d %9d %8d %6d %8d %11d %9.2f\n", k, sum[k, 0], sum[k, 1], sum[k, 2], sum[k, 3], sum[k, 4], sum[k, 5], sum[k, 6]
            for (j = 0; j < 7; j++) all[j] += sum[k, j]
        }
        printf "%-18s %6d %9d %8d %6d %8d %11d %9.2f\n", "all", all[0], all[1], all[2], all[3], all[4], all[5], all[6]
    }'
grep -h "WRONG\|ended with" "$out"/chunk.*.log || true
echo "logs in $out"

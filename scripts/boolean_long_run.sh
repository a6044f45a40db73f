#!/bin/sh
# The long run of the Boolean case families: runs each family's cases in chunks side by side
# through the setrix test program's long-run test, then prints per family the cases, the right
# ones, those refused by an error and those wrong as success, with the median time per case.
# Usage: scripts/boolean_long_run.sh [build directory] [parallel jobs] [families...]
set -eu
build=${1:-build}
jobs=${2:-4}
shift 2 2>/dev/null || shift $#
families=${*:-mixed scale coincident near_degenerate self sequences sheets_wires}
program="$build/tests/setrix_tests"
out=$(mktemp -d)
# family cases chunk: curved pairs take seconds each, so their families go in more chunks.
plan="mixed 300 6
scale 300 6
coincident 420 1
near_degenerate 420 1
self 300 1
sequences 160 2
sheets_wires 200 1"
echo "$plan" | while read -r family cases chunks; do
    case " $families " in *" $family "*) ;; *) continue ;; esac
    step=$(( (cases + chunks - 1) / chunks ))
    from=0
    while [ "$from" -lt "$cases" ]; do
        to=$(( from + step )); [ "$to" -gt "$cases" ] && to=$cases
        echo "$family $from $to"
        from=$to
    done
done | xargs -P "$jobs" -L 1 sh -c \
    'SETRIX_FAMILY=$0 SETRIX_FAMILY_FROM=$1 SETRIX_FAMILY_TO=$2 "'"$program"'" --gtest_filter=BooleanFamilyLongRun.Table > "'"$out"'/$0.$1.log" 2>&1 || true'
printf '%-16s %6s %6s %8s %6s %10s\n' family cases right refused wrong median_s
for family in $families; do
    cat "$out"/$family.*.log | awk -v f="$family" '
        /^  case [0-9]+ / {
            n++
            if ($0 ~ /: right /) r++; else if ($0 ~ /: refused /) x++; else w++
            # the time is the field before "s" ("... right 0.006 s" or "... refused 0.004 s: ...")
            for (i = 1; i <= NF; i++) if ($i == "s" || $i == "s:") { t[n] = $(i - 1) + 0; break }
        }
        END {
            for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (t[j] < t[i]) { s = t[i]; t[i] = t[j]; t[j] = s }
            printf "%-16s %6d %6d %8d %6d %10.4f\n", f, n, r, x, w, n ? t[int((n + 1) / 2)] : 0
        }'
done
echo "logs in $out"

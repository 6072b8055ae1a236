#!/usr/bin/env bash
# The whole game's CPU in play under Xvfb (bench/cpu_under_xvfb.sh), side by side: each
# game given, in each of the sizes below, ROUNDS times, the games and sizes taken in turn
# within every round so that a busy spell of the machine falls on all of them alike. Prints
# every measurement, then per game and size the median with the least and the most.
#
#   bench/cpu_figures.sh [-r ROUNDS] [-s SECONDS] [-c SIZES] NAME=GAME[,VARIABLE=VALUE...]...
#   e.g. bench/cpu_figures.sh -r 3 old=/tmp/old/build-play/shardfield new=build-play/shardfield \
#            classic=build-play/shardfield,LD_LIBRARY_PATH=build-classic/sdl/root/usr/lib/x86_64-linux-gnu
#
# The variables after a game go to it alone (another SDL 1.2 through LD_LIBRARY_PATH, say).
# SIZES (default all but fullscreen-1366) picks among: window-960 (the 960 x 544 window of
# a 1280 x 800 screen), window-1440 (the 1440 x 816 window of a 1920 x 1080 screen),
# fullscreen-1920 (full screen on 1920 x 1080), maximised-1920 (the window maximised on
# 1920 x 1080) and fullscreen-1366 (full screen on 1366 x 768). A game whose
# name ends in "-fixed" (a build whose window cannot change its size) skips maximised-1920.
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=3 seconds=10 sizes="window-960 window-1440 fullscreen-1920 maximised-1920"
while [[ ${1:-} == -* ]]; do
    case $1 in
    -r) rounds=$2 ;;
    -s) seconds=$2 ;;
    -c) sizes=$2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
    esac
    shift 2
done
(($# > 0)) || { echo "usage: $0 [-r ROUNDS] [-s SECONDS] [-c SIZES] NAME=GAME[,VARIABLE=VALUE...]..." >&2; exit 2; }

situation_of() {
    case $1 in
    window-960) echo "1280x800 play" ;;
    window-1440) echo "1920x1080 play" ;;
    fullscreen-1920) echo "1920x1080 fullscreen" ;;
    maximised-1920) echo "1920x1080 maximised" ;;
    fullscreen-1366) echo "1366x768 fullscreen" ;;
    *) echo "unknown size: $1" >&2; return 1 ;;
    esac
}

results=$(mktemp /tmp/shardfield-cpu-figures-XXXXXX)
trap 'rm -f "$results"' EXIT
for ((round = 1; round <= rounds; ++round)); do
    for size in $sizes; do
        read -r screen situation < <(situation_of "$size")
        for entry in "$@"; do
            name=${entry%%=*}
            IFS=, read -r -a parts <<<"${entry#*=}"
            [[ $size == maximised-1920 && $name == *-fixed ]] && continue
            line=$(env "${parts[@]:1}" SIZE="$screen" bench/cpu_under_xvfb.sh "${parts[0]}" "$seconds" "$situation" | tail -n 1)
            percent=$(sed -n 's/.*: \([0-9.]*\)% of one core$/\1/p' <<<"$line")
            [[ -n $percent ]] || { echo "$name $size: $line" >&2; exit 1; }
            echo "round $round  $size  $name  $percent %"
            echo "$size $name $percent" >>"$results"
        done
    done
done

echo
awk '{ v[$1 " " $2] = v[$1 " " $2] " " $3 } END {
    for (k in v) {
        n = split(substr(v[k], 2), x, " ")
        for (i = 1; i <= n; ++i) for (j = i + 1; j <= n; ++j) if (x[j] < x[i]) { t = x[i]; x[i] = x[j]; x[j] = t }
        printf "%-16s %-14s median %5.1f %% (%s)\n", substr(k, 1, index(k, " ") - 1), substr(k, index(k, " ") + 1),
               n % 2 ? x[(n + 1) / 2] : (x[n / 2] + x[n / 2 + 1]) / 2, substr(v[k], 2)
    }
}' "$results" | sort

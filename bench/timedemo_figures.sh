#!/usr/bin/env bash
# The kept replays as timedemos on SDL's dummy driver: each game given plays each replay
# ROUNDS times, the games taken in turn within every round (so that a busy spell of the
# machine falls on all of them alike), with HOME in a temporary folder. Prints, per replay
# and game, the median frames per second with the least and the most beside it, and per
# game the median over all replays of its ratio to the first game's.
#
#   bench/timedemo_figures.sh [-r ROUNDS] GAME...
#   e.g. bench/timedemo_figures.sh -r 9 /tmp/old/build-play/shardfield build-play/shardfield
#
# SHARDFIELD_BENCH_CPU=n runs every game on core n alone (taskset).
set -euo pipefail
cd "$(dirname "$0")/.."

rounds=7
if [[ ${1:-} == -r ]]; then
    rounds=${2:?-r needs a number}
    shift 2
fi
(($# > 0)) || { echo "usage: $0 [-r ROUNDS] GAME..." >&2; exit 2; }
for game in "$@"; do
    [[ -x $game ]] || { echo "not an executable: $game" >&2; exit 1; }
done

home=$(mktemp -d /tmp/shardfield-timedemo-XXXXXX)
trap 'rm -rf "$home"' EXIT
pin=()
[[ -n ${SHARDFIELD_BENCH_CPU:-} ]] && pin=(taskset -c "$SHARDFIELD_BENCH_CPU")

results="$home/results"
for ((round = 0; round < rounds; ++round)); do
    for replay in tests/replays/*.sfr; do
        for ((g = 1; g <= $#; ++g)); do
            line=$(HOME="$home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
                       "${pin[@]}" "${!g}" --timedemo "$replay" 2>/dev/null | tail -n 1)
            fps=$(sed -n 's/.* seconds, \([0-9.]*\) frames per second, verified$/\1/p' <<<"$line")
            [[ -n $fps ]] || { echo "${!g} $replay: $line" >&2; exit 1; }
            echo "$(basename "$replay") $g $fps" >>"$results"
        done
    done
done

awk -v games="$#" -v names="$*" '
    { fps[$1, $2, ++n[$1, $2]] = $3; replays[$1] = 1 }
    function median(r, g,    k, m, i, j, t, v) {
        m = n[r, g]
        for (i = 1; i <= m; ++i) v[i] = fps[r, g, i]
        for (i = 1; i <= m; ++i) for (j = i + 1; j <= m; ++j) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
        low = v[1]; high = v[m]
        return m % 2 ? v[(m + 1) / 2] : (v[m / 2] + v[m / 2 + 1]) / 2
    }
    END {
        split(names, name, " ")
        for (g = 1; g <= games; ++g) printf "game %d: %s\n", g, name[g]
        for (r in replays) {
            for (g = 1; g <= games; ++g) {
                med[r, g] = median(r, g)
                printf "%-14s game %d: %8.0f frames/s (%.0f to %.0f)\n", r, g, med[r, g], low, high
            }
        }
        for (g = 2; g <= games; ++g) {
            k = 0
            for (r in replays) ratio[++k] = med[r, g] / med[r, 1]
            for (i = 1; i <= k; ++i) for (j = i + 1; j <= k; ++j) if (ratio[j] < ratio[i]) { t = ratio[i]; ratio[i] = ratio[j]; ratio[j] = t }
            printf "game %d / game 1: %.2f (replays %.2f to %.2f)\n", g,
                   k % 2 ? ratio[(k + 1) / 2] : (ratio[k / 2] + ratio[k / 2 + 1]) / 2, ratio[1], ratio[k]
        }
    }' "$results"

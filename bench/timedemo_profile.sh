#!/usr/bin/env bash
# Where a timedemo's frames spend their time: perf samples (with their stacks, from DWARF)
# of the kept replays played as timedemos on SDL's dummy driver, ROUNDS times each, with
# HOME in a temporary folder. Of the samples inside the frame loops (play::game,
# title::title, wherever the compiler put them), prints the shares whose stacks hold the
# display's enlarging (scale_picture, show_cells), the whole show (show_picture) and SDL's
# calls that show a frame; and the same for the whole process, start-up included.
#
#   bench/timedemo_profile.sh GAME [ROUNDS]
#   e.g. bench/timedemo_profile.sh build-play/shardfield 8
#
# Needs perf (linux-perf). SHARDFIELD_BENCH_CPU=n runs the game on core n alone.
set -euo pipefail
cd "$(dirname "$0")/.."

game=${1:?usage: $0 GAME [ROUNDS]}
rounds=${2:-4}
[[ -x $game ]] || { echo "not an executable: $game" >&2; exit 1; }
command -v perf >/dev/null || { echo "needs perf (Debian's linux-perf)" >&2; exit 1; }

work=$(mktemp -d /tmp/shardfield-profile-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/home"
pin=()
[[ -n ${SHARDFIELD_BENCH_CPU:-} ]] && pin=(taskset -c "$SHARDFIELD_BENCH_CPU")

for ((round = 0; round < rounds; ++round)); do
    for replay in tests/replays/*.sfr; do
        HOME="$work/home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "${pin[@]}" \
            perf record -q -F 15000 -e cpu-clock --call-graph dwarf,32768 \
            -o "$work/$round-$(basename "$replay").data" "$game" --timedemo "$replay" >/dev/null 2>&1
    done
done

for data in "$work"/*.data; do
    perf script --inline -i "$data" -F ip,sym 2>/dev/null
    echo
done | awk '
    function flush() {
        if (!depth) return
        total++
        if (enlarging) all_enlarging++
        if (loop) { loops++; if (enlarging) in_enlarging++; if (showing) in_showing++; if (sdl) in_sdl++ }
        depth = loop = enlarging = showing = sdl = 0
    }
    /^$/ { flush(); next }
    { depth++ }
    /play::game\(\)|title::title\(\)|play::game$|title::title$/ { loop = 1 }
    /scale_picture|show_cells/ { enlarging = 1 }
    /show_picture/ { showing = 1 }
    /SDL_Flip|SDL_UpdateRects|SDL_PumpEvents/ { sdl = 1 }
    END {
        flush()
        printf "samples: %d, in the frame loops %d (%.0f %%)\n", total, loops, 100 * loops / total
        printf "of the frame loops: the enlarging %.1f %%, the whole show %.1f %%, SDL showing the frame %.1f %%\n",
               100 * in_enlarging / loops, 100 * in_showing / loops, 100 * in_sdl / loops
        printf "of the whole process: the enlarging %.1f %%\n", 100 * all_enlarging / total
    }'

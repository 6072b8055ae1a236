#!/usr/bin/env bash
# Where a timedemo's frames spend their time: perf samples (with their stacks, from DWARF)
# of the kept replays played as timedemos on SDL's dummy driver, ROUNDS times each, with
# HOME in a temporary folder. Of the samples inside the frame loops (play::game,
# title::title, wherever the compiler put them), prints the shares of the whole show
# (show_picture), of the display's own part of it (its comparing, widening and enlarging:
# show_picture without the SDL calls below it, inlined code included) and of SDL's calls
# that show a frame; and the display's own part of the whole process, start-up included.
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
        own = showing && !sdl
        if (own) all_own++
        if (loop) { loops++; if (own) in_own++; if (showing) in_showing++; if (sdl) in_sdl++ }
        depth = loop = showing = sdl = 0
    }
    /^$/ { flush(); next }
    { depth++ }
    /play::game\(\)|title::title\(\)|play::game$|title::title$/ { loop = 1 }
    /show_picture|scale_picture/ { showing = 1 }
    /SDL_Flip|SDL_UpdateRects|SDL_PumpEvents/ { sdl = 1 }
    END {
        flush()
        printf "samples: %d, in the frame loops %d (%.0f %%)\n", total, loops, 100 * loops / total
        printf "of the frame loops: the whole show %.1f %%, the display'"'"'s own part %.1f %%, SDL showing the frame %.1f %%\n",
               100 * in_showing / loops, 100 * in_own / loops, 100 * in_sdl / loops
        printf "of the whole process: the display'"'"'s own part %.1f %%\n", 100 * all_own / total
    }'

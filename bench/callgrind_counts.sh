#!/usr/bin/env bash
# Counts instructions under callgrind, which repeats to the instruction where the timings
# of a shared machine do not: one worst play frame (play::game_frame, the restore
# included), one settled title frame (title::title_frame) and one pass of the line list
# (the draw_line calls of line/draw_line).
#
#   bench/callgrind_counts.sh [BENCH_PROGRAM]   (default build-bench/bench/shardfield_bench)
#
# The benchmark program runs as scripts/bench builds it. Each frame is dumped on its own,
# and the last frames of a run are the settled ones: the play frame prints its last three,
# the title frame its last seven (they differ by a few thousand), smallest first.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-build-bench/bench/shardfield_bench}
work=$(mktemp -d /tmp/shardfield-callgrind-XXXXXX)
trap 'rm -rf "$work"' EXIT
export HOME="$work" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# FILTER FUNCTION KEY LABEL COUNT: the instructions of each of the last COUNT calls of
# FUNCTION, dumped into files named after KEY.
frames() {
    valgrind --tool=callgrind --callgrind-out-file="$work/$3.%p" --toggle-collect="$2" \
        --dump-after="$2" "$program" --benchmark_filter="$1" --benchmark_min_time=0.002 \
        >/dev/null 2>&1
    printf '%-22s' "$4"
    # One file per dump, numbered in order; the file without a number is the program's end.
    find "$work" -name "$3.*.*" | sort -V | tail -n "$5" | while read -r dump; do
        awk '/^totals:/ {print $2}' "$dump"
    done | sort -n | tr '\n' ' '
    echo
}
frames 'play/worst_frame$' 'play::game_frame()' play 'worst play frame' 3
frames 'title/settled_frame' 'title::title_frame()' title 'settled title frame' 7

# The line list is drawn once to count its pixels and once per iteration; only the calls
# from the iterations count.
valgrind --tool=callgrind --callgrind-out-file="$work/lines.out" \
    --toggle-collect='render::draw_line(int, int, render::color_type, int, int, render::color_type)' \
    "$program" --benchmark_filter='line/draw_line' --benchmark_min_time=0.002 >/dev/null 2>&1
callgrind_annotate --tree=caller "$work/lines.out" | grep -E '< .*our_lines' |
    sed -E 's/^ *([0-9,]+) .*\(([0-9,]+)x\).*/\1 \2/' | tr -d , |
    awk '{printf "%-22s%d (over %d calls of draw_line)\n", "line list per pass", $1 * 1000 / $2, $2}'

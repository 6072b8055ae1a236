#!/usr/bin/env bash
# Measures the CPU share of one core the game takes while playing: starts the built game
# under Xvfb with HOME in a temporary folder, presses Backspace on the title screen to
# enter play, then samples utime+stime from /proc/PID/stat over a stretch of time.
#
#   bench/cpu_under_xvfb.sh GAME [SECONDS]
#   e.g. bench/cpu_under_xvfb.sh build-play/shardfield 10
#
# Xvfb picks a free display number itself (-displayfd), so that runs side by side never
# meet on one display.
#
# DEPTH (default 24) sets the Xvfb screen depth; SCREENSHOT=file.png saves the screen at
# the end of the measurement (ImageMagick's import), to see that play was reached;
# PERF=file.data records where the game spends its time meanwhile (perf record), to read
# with perf report (PERF_ARGS adds options, e.g. "--call-graph dwarf").
set -euo pipefail

game=${1:?usage: $0 GAME [SECONDS]}
seconds=${2:-10}
depth=${DEPTH:-24}
[[ -x $game ]] || { echo "not an executable: $game" >&2; exit 1; }

home=$(mktemp -d /tmp/shardfield-cpu-home-XXXXXX)
xvfb_pid=
game_pid=
cleanup() {
    [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$home"
}
trap cleanup EXIT

display_file="$home/display"
Xvfb -displayfd 3 -screen 0 "640x480x$depth" -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do
    [[ -s $display_file ]] && break
    sleep 0.1
done
[[ -s $display_file ]] || { echo "Xvfb did not start" >&2; exit 1; }
display=":$(head -n 1 "$display_file")"
for _ in $(seq 50); do
    DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
    sleep 0.1
done
DISPLAY=$display xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not start on $display" >&2; exit 1; }

HOME=$home DISPLAY=$display SDL_AUDIODRIVER=dummy "$game" >/dev/null 2>&1 &
game_pid=$!

window=$(DISPLAY=$display timeout 10 xdotool search --sync --onlyvisible --name '^Shardfield$' |
         head -n 1) || true
[[ -n $window ]] || { echo "the game's window did not appear" >&2; exit 1; }
# No window manager runs on Xvfb, so the window is given the focus by hand.
DISPLAY=$display xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5
DISPLAY=$display xdotool key BackSpace
sleep 1  # past the title's last frame and into play

# utime and stime are fields 14 and 15; the name in field 2 may hold spaces, so the
# fields are counted after its closing parenthesis.
cpu_ticks() {
    local stat
    stat=$(<"/proc/$game_pid/stat") || return 1
    stat=${stat##*) }
    read -r -a fields <<<"$stat"
    echo $((fields[11] + fields[12]))
}

kill -0 "$game_pid" 2>/dev/null || { echo "the game ended before the measurement" >&2; exit 1; }
ticks_per_second=$(getconf CLK_TCK)
start_ticks=$(cpu_ticks)
start_time=$(date +%s.%N)
if [[ -n ${PERF:-} ]]; then
    # shellcheck disable=SC2086 # PERF_ARGS holds several options on purpose
    perf record -q -o "$PERF" ${PERF_ARGS:-} -p "$game_pid" -- sleep "$seconds" >/dev/null 2>&1
else
    sleep "$seconds"
fi
end_ticks=$(cpu_ticks) || { echo "the game ended during the measurement" >&2; exit 1; }
end_time=$(date +%s.%N)
if [[ -n ${SCREENSHOT:-} ]]; then
    import -display "$display" -window root "$SCREENSHOT"
fi

awk -v t="$((end_ticks - start_ticks))" -v hz="$ticks_per_second" \
    -v a="$start_time" -v b="$end_time" -v d="$depth" 'BEGIN {
    wall = b - a; cpu = t / hz
    printf "CPU %.2f s over %.2f s of play (Xvfb depth %d): %.1f%% of one core\n",
           cpu, wall, d, 100 * cpu / wall
}'

#!/usr/bin/env bash
# Measures the CPU share of one core the whole game process takes: starts the built game
# under Xvfb with HOME in a temporary folder, brings it into the situation asked for, then
# samples utime+stime from /proc/PID/stat over a stretch of time.
#
#   bench/cpu_under_xvfb.sh GAME [SECONDS] [SITUATION]
#   e.g. bench/cpu_under_xvfb.sh build/shardfield 10 paused
#
# SITUATION is one of
#   play            Backspace on the title, then play (the default)
#   paused          play, then P
#   title           the title screen
#   minimised       play, then the window minimised (under openbox)
#   title-minimised the title screen, minimised (under openbox)
#   maximised       play, then the window maximised (under openbox): the picture at the
#                   largest whole scale that fits the screen less the title bar
#   fullscreen      play in full screen (--fullscreen, under openbox)
# DEPTH (default 24) and SIZE (default 640x480, where the window is 480x272; 1280x800 gives
# it twice that) set the Xvfb screen; SCREENSHOT=file.png saves the screen at
# the end of the measurement (ImageMagick's import), to see what was measured;
# PERF=file.data records where the game spends its time meanwhile (perf record -e
# cpu-clock on the game's process, which works without hardware counters), to read with
# perf report -i file.data (PERF_ARGS adds options, e.g. "--call-graph dwarf"); perf's own
# work is not the game's, but its sampling adds a little to the figure.
# The game gets the caller's environment (SDL12COMPAT_WINDOW_SCALING, LD_LIBRARY_PATH for
# another SDL 1.2); SETTINGS=text is written into its settings file (for instance
# SETTINGS="fullscreen_scale = whole").
set -euo pipefail

game=${1:?usage: $0 GAME [SECONDS] [SITUATION]}
seconds=${2:-10}
situation=${3:-play}
depth=${DEPTH:-24}
size=${SIZE:-640x480}
[[ -x $game ]] || { echo "not an executable: $game" >&2; exit 1; }
if [[ -n ${PERF:-} ]]; then
    command -v perf >/dev/null || { echo "PERF= needs perf (Debian's linux-perf)" >&2; exit 1; }
fi
case $situation in
play | paused | title | minimised | title-minimised | maximised | fullscreen) ;;
*) echo "unknown situation: $situation" >&2; exit 1 ;;
esac

work=$(mktemp -d /tmp/shardfield-cpu-XXXXXX)
mkdir "$work/home"
if [[ -n ${SETTINGS:-} ]]; then
    mkdir -p "$work/home/.config/shardfield"
    printf '%s\n' "$SETTINGS" >"$work/home/.config/shardfield/settings.ini"
fi
xvfb_pid=
wm_pid=
game_pid=
cleanup() {
    [[ -n $game_pid ]] && kill "$game_pid" 2>/dev/null || true
    [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null || true
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -noreset -screen 0 "${size}x$depth" -nolisten tcp 3>"$work/display" \
    >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# Only a window manager can minimise or maximise a window.
if [[ $situation == *minimised || $situation == maximised || $situation == fullscreen ]]; then
    command -v openbox >/dev/null || { echo "$situation needs openbox" >&2; exit 1; }
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    sleep 1
fi

arguments=()
[[ $situation == fullscreen ]] && arguments=(--fullscreen)
HOME=$work/home XDG_CONFIG_HOME= SDL_AUDIODRIVER=dummy "$game" "${arguments[@]}" >/dev/null 2>&1 &
game_pid=$!

window=$(timeout 10 xdotool search --sync --onlyvisible --name '^Shardfield$' | head -n 1) || true
[[ -n $window ]] || { echo "the game's window did not appear" >&2; exit 1; }
# Without a window manager nobody gives the window the focus: it is given by hand.
xdotool windowfocus --sync "$window" 2>/dev/null || true
sleep 0.5
case $situation in
play | paused | minimised | maximised | fullscreen)
    xdotool key BackSpace
    sleep 1  # past the title's last frame and into play
    ;;
esac
case $situation in
paused) xdotool key p ;;
*minimised) xdotool windowminimize --sync "$window" ;;
maximised)
    # As the window's maximise button asks: _NET_WM_STATE to the root window.
    /usr/bin/python3 - "$window" <<'EOF'
import sys
from Xlib import X, display, protocol
x = display.Display()
window = x.create_resource_object("window", int(sys.argv[1]))
atoms = [x.intern_atom(n) for n in ("_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_VERT",
                                    "_NET_WM_STATE_MAXIMIZED_HORZ")]
event = protocol.event.ClientMessage(window=window, client_type=atoms[0],
                                     data=(32, [1, atoms[1], atoms[2], 1, 0]))
x.screen().root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
x.flush()
EOF
    ;;
esac
sleep 1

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
    # shellcheck disable=SC2086 # PERF_ARGS is a list of options
    perf record -q -e cpu-clock -o "$PERF" -p "$game_pid" ${PERF_ARGS:-} -- sleep "$seconds" \
        >"$work/perf.log" 2>&1 || { cat "$work/perf.log" >&2; echo "perf record failed" >&2; exit 1; }
else
    sleep "$seconds"
fi
end_ticks=$(cpu_ticks) || { echo "the game ended during the measurement" >&2; exit 1; }
end_time=$(date +%s.%N)
if [[ -n ${SCREENSHOT:-} ]]; then
    import -window root "$SCREENSHOT"
fi

awk -v t="$((end_ticks - start_ticks))" -v hz="$ticks_per_second" -v s="$situation" \
    -v a="$start_time" -v b="$end_time" -v d="$depth" -v z="$size" 'BEGIN {
    wall = b - a; cpu = t / hz
    printf "CPU %.2f s over %.2f s, %s (Xvfb %sx%d): %.1f%% of one core\n",
           cpu, wall, s, z, d, 100 * cpu / wall
}'

#!/usr/bin/env bash
# Takes the screenshots for the documentation: docs/title.png (the title screen) and
# docs/play.png (a few seconds into a new game), each cropped to the 480x272 window.
# Usage: tools/screenshots.sh [path/to/shardfield]   (default: build/shardfield)
# Runs the game on a private Xvfb display with a fresh HOME, so no real save is touched;
# needs Xvfb, xdotool, xwininfo and ImageMagick.
set -euo pipefail
cd "$(dirname "$0")/.."
game="$(realpath "${1:-build/shardfield}")"
out="$(pwd)/docs"
[ -x "$game" ] || { echo "No game at $game; build it first." >&2; exit 1; }
mkdir -p "$out"

work="$(mktemp -d)"
xvfb_pid=""
game_pid=""
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to the given descriptor.
exec 3>"$work/display"
Xvfb -displayfd 3 -screen 0 1024x600x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start." >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"

mkdir "$work/home"
HOME="$work/home" SDL12COMPAT_WINDOW_SCALING=1 "$game" >"$work/game.log" 2>&1 &
game_pid=$!

window=""
for _ in $(seq 50); do
    window="$(xdotool search --pid "$game_pid" 2>/dev/null | head -1 || true)"
    [ -n "$window" ] && break
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || { cat "$work/game.log" >&2; echo "The game opened no window." >&2; exit 1; }
# Keys go to the focused window; there is no window manager to give it focus.
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

# The window's place and size on the screen: WIDTHxHEIGHT+X+Y.
geometry() {
    xwininfo -id "$window" | awk '
        /Absolute upper-left X/ { x = $4 } /Absolute upper-left Y/ { y = $4 }
        /Width:/ { w = $2 } /Height:/ { h = $2 }
        END { printf "%dx%d+%d+%d", w, h, x, y }'
}

shot() {
    import -window root "$work/root.png"
    convert "$work/root.png" -crop "$(geometry)" +repage "$out/$1"
    echo "Wrote docs/$1 ($(geometry))"
}

sleep 3          # the title's letters have flown in and the scores are shown
shot title.png
xdotool key BackSpace
sleep 3          # a new game: the ship and the first asteroids
shot play.png
xdotool key Tab  # back to the title; the game stays pending in this temporary HOME
sleep 0.5
xdotool key Tab  # quit
for _ in $(seq 50); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game_pid" 2>/dev/null; then
    echo "The game did not quit on Tab; stopping it." >&2
else
    wait "$game_pid" || { cat "$work/game.log" >&2; exit 1; }
fi
game_pid=""

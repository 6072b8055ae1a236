#!/usr/bin/env bash
# End to end, as a player: the real game in a real X window (Xvfb), driven by xdotool,
# with HOME in a temporary folder. Three runs of the program share one save:
#   1. the title offers only START; Backspace starts a game, Return fires, Tab goes back to
#      the title, which now offers CONTINUE; Tab quits with status 0 and a pending game;
#   2. the next start offers CONTINUE, Backspace resumes the same game, Tab Tab quits;
#   3. in a window scaled by two, a click on START starts a new game, and closing the
#      window saves it too.
# Usage: player_session.sh PATH_TO_SHARDFIELD
# With SHARDFIELD_EXPECT_SDL=classic or sdl12-compat, fails unless the game runs on that SDL 1.2.
set -euo pipefail

game=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d /tmp/shardfield-e2e-XXXXXX)
home=$work/home
mkdir "$home"
xvfb_pid=
game_pid=

cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    [ -f "$work/shot.png" ] && cp "$work/shot.png" /tmp/shardfield-e2e-last-shot.png &&
        echo "(last screenshot kept in /tmp/shardfield-e2e-last-shot.png)" >&2
    exit 1
}

# Xvfb picks a free display number itself and writes it to fd 3. -noreset: the classic SDL
# 1.2 opens the display, closes it and opens it again; as the only client it would catch
# the server resetting in between and fail with "Couldn't open X11 display".
Xvfb -displayfd 3 -noreset -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || fail "Xvfb did not start"
export DISPLAY=":$(head -n 1 "$work/display")"

scale=1
window=

start_game() {
    scale=$1
    HOME=$home SDL12COMPAT_WINDOW_SCALING=$scale "$game" 2>"$work/stderr" &
    game_pid=$!
    window=
    for _ in $(seq 300); do
        window=$(xdotool search --onlyvisible --name '^Shardfield$' 2>/dev/null | head -n 1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "no Shardfield window appeared"
}

# Counts the pixels of a region, given in game pixels, that match an awk condition on r, g, b.
count_pixels() {
    local x=$1 y=$2 w=$3 h=$4 condition=$5
    import -window "$window" "$work/shot.png" 2>/dev/null || { echo 0; return; }
    convert "$work/shot.png" -crop "$((w * scale))x$((h * scale))+$((x * scale))+$((y * scale))" \
        +repage -depth 8 txt:- 2>/dev/null |
        sed -n 's/^[^(]*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' |
        awk -v cond="$condition" '
            cond == "green" && $2 > 200 && $1 < 60 && $3 < 60 { n++ }
            cond == "lit" && $1 > 60 { n++ }
            END { print n + 0 }'
}

# Waits up to twenty seconds (a loaded machine, a sanitizer build) for a region to hold at
# least (or, with "none", no) such pixels.
expect_pixels() {
    local what=$1 x=$2 y=$3 w=$4 h=$5 condition=$6 at_least=$7
    for _ in $(seq 200); do
        local n
        n=$(count_pixels "$x" "$y" "$w" "$h" "$condition")
        if [ "$at_least" = none ]; then [ "$n" -eq 0 ] && return 0
        elif [ "$n" -ge "$at_least" ]; then return 0; fi
        sleep 0.1
    done
    fail "$what"
}

title_shows_start() { expect_pixels "the title shows START" 215 180 51 16 green 20; }
title_shows_continue() { expect_pixels "the title shows CONTINUE" 200 200 81 16 green 20; }
title_hides_continue() { expect_pixels "the title shows no CONTINUE" 200 200 81 16 green none; }
# Play lies on the background picture; the title screen is black.
play_is_shown() { expect_pixels "the game is being played" 300 150 170 110 lit 2000; }

press() {
    xdotool windowfocus "$window" 2>/dev/null || true
    xdotool key "$1"
}

expect_exit_ok() {
    for _ in $(seq 300); do kill -0 "$game_pid" 2>/dev/null || break; sleep 0.1; done
    local status=0
    wait "$game_pid" || status=$?
    game_pid=
    [ "$status" -eq 0 ] || fail "the game ended with status $status: $(cat "$work/stderr")"
}

field() { /usr/bin/python3 "$here/read_state.py" "$home/.shardfield-state" | awk -v f="$1" '$1 == f { print $2 }'; }

expect_field() {
    local name=$1 want=$2 got
    got=$(field "$name")
    [ "$got" = "$want" ] || fail "saved $name is '$got', expected '$want'"
}

# 1. A first game, left and saved pending.
start_game 1
provider=$(/usr/bin/python3 "$here/sdl_provider.py" "$game_pid") || fail "cannot tell which SDL the game uses"
# scripts/test-classic asks for the classic SDL 1.2: another one loaded would test the wrong library.
[ -z "${SHARDFIELD_EXPECT_SDL:-}" ] || [ "$provider" = "$SHARDFIELD_EXPECT_SDL" ] ||
    fail "the game runs on $provider SDL 1.2, not on $SHARDFIELD_EXPECT_SDL"
title_shows_start
title_hides_continue
press BackSpace
play_is_shown
press Return
sleep 0.2
press Tab
title_shows_continue
press Tab
expect_exit_ok
expect_field size 2766
expect_field pending 1
expect_field level 1
expect_field lives 7
bullet=$(field bullet0)
[ "$bullet" -gt 0 ] || fail "the bullet fired with Return is not in the save (timer $bullet)"
first_game=$(field shapes)
[ -n "$first_game" ] || fail "the saved game has no asteroids"

# 2. The next start offers it again and resumes the very same game.
start_game 1
title_shows_continue
press BackSpace
play_is_shown
press Tab
title_shows_continue
press Tab
expect_exit_ok
expect_field pending 1
expect_field level 1
[ "$(field shapes)" = "$first_game" ] || fail "continuing did not resume the saved game"

# 3. Scaled window: a click on START throws the pending game away and starts a new one;
#    closing the window while playing saves the new game, still pending. Only sdl12-compat
#    scales the window; under the classic SDL 1.2 the same steps run unscaled.
if [ "$provider" = sdl12-compat ]; then
    start_game 2
else
    echo "SKIP scaled window: $provider SDL 1.2 has no window scaling; the click runs unscaled"
    start_game 1
fi
title_shows_start
title_shows_continue
xdotool mousemove --window "$window" $((240 * scale)) $((187 * scale)) click 1
play_is_shown
/usr/bin/python3 "$here/close_window.py" "$window"
expect_exit_ok
expect_field pending 1
expect_field score 0
expect_field level 1
expect_field lives 7
[ "$(field shapes)" != "$first_game" ] || fail "START did not start a new game"

echo "player session ($provider): every check passed"

#!/usr/bin/python3
"""End to end: full screen on an X server without a window manager (a bare X server, a
kiosk) shows the whole picture. Nobody there grows the window when SDL asks for full
screen, so the game sizes its window itself; without that the window kept its size and
showed only the top-left corner of the enlarged picture. Runs the real game on a private
1280 x 800 Xvfb with HOME in a temporary folder: F11 in play, F11 again, Alt+Return, and a
start with --fullscreen. Each time the window must cover the screen (or be back at its own
size, centred) and, full screen, show the picture whole: 480 x 272 enlarged to 1280 x 725
between two black bars, the background's stars and giant reaching both sides.
Usage: full_screen.py PATH_TO_SHARDFIELD
Exits 77 (skipped) under the classic SDL 1.2, which leaves full screen to SDL."""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, display

from x_session import sdl_provider, start_game, start_xvfb

SKIPPED = 77
SCREEN_W, SCREEN_H = 1280, 800
WINDOW_SCALE = 2  # the window: 960 x 544, centred at 160, 128
PICTURE_H = SCREEN_W * 272 // 480  # the picture enlarged to the screen's width: 725 rows
BAR = (SCREEN_H - PICTURE_H) // 2  # 37 black rows above and below


def geometry(window):
    g = window.get_geometry()
    return g.x, g.y, g.width, g.height


def wait_for_geometry(window, want, what, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if geometry(window) == want:
            return
        time.sleep(0.1)
    sys.exit(f"FAIL: {what}: the window is {geometry(window)}, expected {want}")


def lit_rows_and_columns(x):
    """Of the whole screen, the first and last rows and columns holding a pixel brighter
    than the black bars."""
    image = x.screen().root.get_image(0, 0, SCREEN_W, SCREEN_H, X.ZPixmap, 0xFFFFFFFF)
    data = image.data  # 32 bits a pixel, blue green red pad
    rows, columns = set(), set()
    for row in range(SCREEN_H):
        line = data[row * SCREEN_W * 4:(row + 1) * SCREEN_W * 4]
        for column in range(0, SCREEN_W, 4):  # every fourth column is enough for the bounds
            b, g, r = line[column * 4], line[column * 4 + 1], line[column * 4 + 2]
            if max(r, g, b) > 24:
                rows.add(row)
                columns.add(column)
    if not rows:
        return None
    return min(rows), max(rows), min(columns), max(columns)


def expect_whole_picture(x, what, seconds=20):
    """Lit pixels from the top of the picture to its bottom and from the screen's left edge
    to its right, and nothing in the bars."""
    deadline = time.monotonic() + seconds
    while True:
        bounds = lit_rows_and_columns(x)
        if bounds is not None:
            top, bottom, left, right = bounds
            if (BAR - 1 <= top <= BAR + 8 and SCREEN_H - BAR - 9 <= bottom <= SCREEN_H - BAR
                    and left <= 8 and right >= SCREEN_W - 12):
                return
        if time.monotonic() > deadline:
            sys.exit(f"FAIL: {what}: lit rows and columns {bounds}, expected rows "
                     f"{BAR}..{SCREEN_H - BAR - 1} and columns 0..{SCREEN_W - 1}")
        time.sleep(0.2)


def key(name, env, window):
    subprocess.run(["xdotool", "windowfocus", str(window.id)], env=env, capture_output=True)
    subprocess.run(["xdotool", "key", name], env=env, check=True)


def main():
    game = sys.argv[1]
    full = (0, 0, SCREEN_W, SCREEN_H)
    windowed = ((SCREEN_W - 480 * WINDOW_SCALE) // 2, (SCREEN_H - 272 * WINDOW_SCALE) // 2,
                480 * WINDOW_SCALE, 272 * WINDOW_SCALE)
    with tempfile.TemporaryDirectory(prefix="shardfield-full-screen-") as work:
        server, name = start_xvfb(work, f"{SCREEN_W}x{SCREEN_H}x24")
        try:
            env = dict(os.environ, HOME=work, DISPLAY=name,
                       SDL12COMPAT_WINDOW_SCALING=str(WINDOW_SCALE))
            x = display.Display(name)
            # Each press switches: full screen, back, and again with the other key.
            runs = [([], [("F11", full), ("F11", windowed), ("alt+Return", full),
                          ("alt+Return", windowed)]),
                    (["--fullscreen"], [])]
            for args, presses in runs:
                player, window = start_game(game, args, env, x, work)
                try:
                    if sdl_provider(player.pid) == "classic":
                        print("SKIP: the classic SDL 1.2 leaves full screen to SDL")
                        return SKIPPED
                    key("BackSpace", env, window)  # play, over the background picture
                    if args:
                        wait_for_geometry(window, full, "started with --fullscreen")
                        expect_whole_picture(x, "started with --fullscreen")
                    else:
                        wait_for_geometry(window, windowed, "the window at its start")
                    for press, want in presses:
                        key(press, env, window)
                        wait_for_geometry(window, want, f"after {press}")
                        if want == full:
                            expect_whole_picture(x, f"after {press}")
                finally:
                    player.terminate()
                    status = player.wait()
                if status != 0:
                    sys.exit(f"FAIL: the game ended with status {status}")
        finally:
            server.terminate()
            server.wait()
    print("full screen without a window manager: the whole picture, and the window back")
    return 0


if __name__ == "__main__":
    sys.exit(main())

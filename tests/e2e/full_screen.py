#!/usr/bin/python3
"""End to end: full screen, read from the real screen under Xvfb, with HOME in a temporary
folder. On an X server without a window manager (a bare X server, a kiosk) nobody grows the
window when SDL asks for full screen, so the game sizes its window itself; without that the
window kept its size and showed only the top-left corner of the picture.
- 1280 x 800: F11 in play, F11 again, Alt+Return and Alt+Return again, then a start with
  --fullscreen. Full screen shows the picture at scale 2, centred, on black; the window
  comes back at its own size (960 x 544), centred, showing the picture at scale 2.
- 1920 x 1080, started with --fullscreen: scale 3.
- fullscreen_scale = fill in the settings: the picture stretched to the screen's height,
  as before (480 x 272 enlarged to 1280 x 725 between two black bars).
Usage: full_screen.py PATH_TO_SHARDFIELD"""
import os
import sys
import tempfile
import time

from Xlib import X, display

from x_session import (geometry, hold_key, key, sdl_provider, start_game, start_xvfb,
                       wait_for_geometry, wait_for_picture)


def lit_bounds(x, w, h):
    """The first and last rows and columns of the screen holding a pixel brighter than
    the black bars (every fourth column is enough)."""
    data = x.screen().root.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data
    rows, columns = set(), set()
    for row in range(h):
        line = data[row * w * 4:(row + 1) * w * 4]
        for column in range(0, w, 4):
            if max(line[column * 4], line[column * 4 + 1], line[column * 4 + 2]) > 24:
                rows.add(row)
                columns.add(column)
    return (min(rows), max(rows), min(columns), max(columns)) if rows else None


def expect_stretched(x, w, h, what, seconds=20):
    """Lit pixels from the top of the stretched picture to its bottom and from the screen's
    left edge to its right, nothing in the bars."""
    bar = (h - w * 272 // 480) // 2
    deadline = time.monotonic() + seconds
    while True:
        bounds = lit_bounds(x, w, h)
        if bounds is not None:
            top, bottom, left, right = bounds
            if (bar - 1 <= top <= bar + 8 and h - bar - 9 <= bottom <= h - bar
                    and left <= 8 and right >= w - 12):
                return
        if time.monotonic() > deadline:
            sys.exit(f"FAIL: {what}: lit rows and columns {bounds}, expected rows "
                     f"{bar}..{h - bar - 1} and columns 0..{w - 1}")
        time.sleep(0.2)


def expect_lit(x, w, h, edges, what, seconds=20):
    """Lit pixels reaching (within 8 pixels, every fourth column looked at) the picture's
    top, bottom, left and right edges, and nothing lit beyond them."""
    top, bottom, left, right = edges
    deadline = time.monotonic() + seconds
    while True:
        bounds = lit_bounds(x, w, h)
        if bounds is not None:
            t, b, l, r = bounds
            if top <= t <= top + 8 and bottom - 8 <= b <= bottom and left <= l <= left + 8 \
                    and right - 8 <= r <= right:
                return
        if time.monotonic() > deadline:
            sys.exit(f"FAIL: {what}: lit rows and columns {bounds}, expected {edges}")
        time.sleep(0.2)


def run(game, args, env, x, work, check):
    player, window = start_game(game, args, env, x, work)
    try:
        key("BackSpace", env, window)  # play, over the background picture
        check(window, sdl_provider(player.pid) == "classic")
    finally:
        player.terminate()
        status = player.wait()
    if status != 0:
        sys.exit(f"FAIL: the game ended with status {status}")


def on_screen(w, h, settings=None):
    """A private Xvfb of w x h; yields the environment and the display."""
    def with_screen(body):
        with tempfile.TemporaryDirectory(prefix="shardfield-full-screen-") as work:
            server, name = start_xvfb(work, f"{w}x{h}x24")
            try:
                env = dict(os.environ, HOME=work, DISPLAY=name, XDG_CONFIG_HOME="")
                env.pop("SDL12COMPAT_WINDOW_SCALING", None)
                if settings is not None:
                    os.makedirs(os.path.join(work, ".config", "shardfield"))
                    with open(os.path.join(work, ".config", "shardfield", "settings.ini"), "w") as f:
                        f.write(settings)
                body(env, display.Display(name), work)
            finally:
                server.terminate()
                server.wait()
    return with_screen


def main():
    game = sys.argv[1]

    def switching(env, x, work):
        full = (0, 0, 1280, 800)
        windowed = (160, 128, 960, 544)
        root = x.screen().root

        def check(window, classic):
            # Where the window first opens is SDL's choice (the classic SDL 1.2 puts it
            # in a corner); coming back from full screen the game centres it. The classic
            # SDL 1.2 shows full screen in a window of its own and leaves this one be.
            start = geometry(window)
            wait_for_geometry(window, start[:2] + windowed[2:], "the window at its start")
            wait_for_picture(x, window, 2, 0, 0, "the window at its start")
            for press, want in [("F11", full), ("F11", windowed), ("alt+Return", full),
                                ("alt+Return", windowed)]:
                def answered():
                    if not classic:
                        wait_for_geometry(window, want, f"after {press}")
                    if want == full:
                        wait_for_picture(x, root, 2, 160, 128, f"full screen after {press}")
                    else:
                        wait_for_picture(x, window, 2, 0, 0, f"the window after {press}")
                hold_key(press, env, window, answered)
        run(game, [], env, x, work, check)

        def check_started_full(window, classic):
            if not classic:
                wait_for_geometry(window, full, "started with --fullscreen")
            wait_for_picture(x, root, 2, 160, 128, "started with --fullscreen")
        run(game, ["--fullscreen"], env, x, work, check_started_full)

    on_screen(1280, 800, "scale = 2\nfullscreen_scale = whole\n")(switching)

    def wide(env, x, work):
        def check(window, classic):
            if not classic:
                wait_for_geometry(window, (0, 0, 1920, 1080), "started with --fullscreen")
            wait_for_picture(x, x.screen().root, 3, 240, 132, "1920 x 1080, --fullscreen")
        run(game, ["--fullscreen"], env, x, work, check)

    on_screen(1920, 1080, "fullscreen_scale = whole\n")(wide)

    def sharp(env, x, work):
        def check(window, classic):
            # As large as fits with its shape: 1905 x 1080 from column 7 on.
            expect_lit(x, 1920, 1080, (0, 1079, 7, 1911), "1920 x 1080, --fullscreen, sharp")
        run(game, ["--fullscreen"], env, x, work, check)

    on_screen(1920, 1080)(sharp)

    def filled(env, x, work):
        def check(window, classic):
            if classic:  # which stretches nothing: the picture at its size, centred
                wait_for_picture(x, x.screen().root, 1, 400, 264, "fullscreen_scale = fill")
            else:
                expect_stretched(x, 1280, 800, "fullscreen_scale = fill")
        run(game, ["--fullscreen"], env, x, work, check)

    on_screen(1280, 800, "fullscreen_scale = fill\n")(filled)
    print("full screen without a window manager: the whole picture at whole scale, sharp "
          "(the default), or stretched for fill, and the window back")
    return 0


if __name__ == "__main__":
    sys.exit(main())

#!/usr/bin/python3
"""End to end, under a window manager (Debian's openbox) on a private 1280 x 800 Xvfb, HOME
in a temporary folder: the window the player resizes and maximises shows the picture at
the largest whole scale that fits, centred on black, read from the window itself:
- its class is the desktop entry's StartupWMClass, so that docks match the two;
- maximised, back, resized to 1000 x 700 (scale 2), 700 x 400 (scale 1) and 300 x 200
  (the window grows back to 480 x 272);
- F11: full screen at scale 2, centred; F11: the window again; moved, F11 and F11: the
  window back where it was;
- the window manager killed (its check window's id stays on the root), then F11: full
  screen all the same, not the picture's top-left corner; F11: the window, centred;
- and on 1920 x 1080, --fullscreen: scale 3.
Usage: window_manager.py PATH_TO_SHARDFIELD PATH_TO_DESKTOP_ENTRY"""
import os
import re
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, protocol

from x_session import (geometry, hold_key, key, place_picture, sdl_provider, start_game,
                       start_window_manager, start_xvfb, wait_for_geometry, wait_for_picture)


def maximise(x, window, on):
    """Asks the window manager to maximise the window (or to stop), as its button does."""
    state = x.intern_atom("_NET_WM_STATE")
    both = [x.intern_atom("_NET_WM_STATE_MAXIMIZED_VERT"),
            x.intern_atom("_NET_WM_STATE_MAXIMIZED_HORZ")]
    event = protocol.event.ClientMessage(window=window, client_type=state,
                                         data=(32, [1 if on else 0, both[0], both[1], 1, 0]))
    x.screen().root.send_event(event, event_mask=X.SubstructureRedirectMask |
                               X.SubstructureNotifyMask)
    x.flush()


def wait_for_new_size(window, old, what, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        size = geometry(window)[2:]
        if size != old:
            return size
        time.sleep(0.1)
    sys.exit(f"FAIL: {what}: the window stayed {old}")


def wait_for_new_place(window, old, what, seconds=20):
    """The window's geometry once it has moved away from old."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        time.sleep(0.2)
        now = geometry(window)
        if now[:2] != old[:2]:
            return now
    sys.exit(f"FAIL: {what}: the window stayed at {old[:2]}")


def expect_window_picture(x, window, size, what):
    """The window has this size and shows the picture as the game places it there."""
    deadline = time.monotonic() + 20
    while geometry(window)[2:] != size:
        if time.monotonic() > deadline:
            sys.exit(f"FAIL: {what}: the window is {geometry(window)[2:]}, expected {size}")
        time.sleep(0.1)
    wait_for_picture(x, window, *place_picture(*size), what)


def startup_wm_class(entry):
    with open(entry) as f:
        found = re.search(r"^StartupWMClass=(.*)$", f.read(), re.MULTILINE)
    if found is None:
        sys.exit(f"FAIL: {entry} has no StartupWMClass")
    return found.group(1)


def session(w, h, body):
    with tempfile.TemporaryDirectory(prefix="shardfield-wm-") as work:
        server, name = start_xvfb(work, f"{w}x{h}x24")
        manager = None
        try:
            env = dict(os.environ, HOME=work, DISPLAY=name, XDG_CONFIG_HOME="")
            env.pop("SDL12COMPAT_WINDOW_SCALING", None)
            env.pop("SDL_VIDEO_X11_WMCLASS", None)
            # Whole numbers, whose pictures are checked block by block.
            os.makedirs(os.path.join(work, ".config", "shardfield"))
            with open(os.path.join(work, ".config", "shardfield", "settings.ini"), "w") as f:
                f.write("fullscreen_scale = whole\n")
            manager = start_window_manager(work, env)
            body(env, display.Display(name), work, manager)
        finally:
            if manager is not None and manager.poll() is None:
                manager.kill()
                manager.wait()
            server.terminate()
            server.wait()


def play(game, args, env, x, work, steps):
    player, window = start_game(game, args, env, x, work)
    try:
        key("BackSpace", env, window)  # play, over the background picture
        steps(player, window, sdl_provider(player.pid) == "classic")
    finally:
        player.terminate()
        status = player.wait()
    if status != 0:
        sys.exit(f"FAIL: the game ended with status {status}")


def main():
    game, entry = sys.argv[1], sys.argv[2]
    wm_class = startup_wm_class(entry)

    def resizing(env, x, work, manager):
        root = x.screen().root

        def steps(player, window, classic):
            got = window.get_wm_class()
            if got is None or got[1] != wm_class:
                sys.exit(f"FAIL: the window's class is {got}, the desktop entry's {wm_class}")
            expect_window_picture(x, window, (960, 544), "the window at its start")

            maximise(x, window, True)
            size = wait_for_new_size(window, (960, 544), "maximised")
            if size[0] < 1200 or size[1] < 700:
                sys.exit(f"FAIL: maximised, the window is only {size}")
            expect_window_picture(x, window, size, "maximised")
            maximise(x, window, False)
            expect_window_picture(x, window, (960, 544), "no longer maximised")

            for want, got_size in [((1000, 700), (1000, 700)), ((700, 400), (700, 400)),
                                   ((300, 200), (480, 272))]:
                subprocess.run(["xdotool", "windowsize", str(window.id), str(want[0]),
                                str(want[1])], env=env, check=True)
                expect_window_picture(x, window, got_size, f"resized to {want}")

            def f11(answered):
                hold_key("F11", env, window, answered)

            f11(lambda: wait_for_picture(x, root, 2, 160, 128, "full screen"))
            f11(lambda: expect_window_picture(x, window, (480, 272), "back from full screen"))

            # Moved, then full screen and back: where it was, not in the screen's corner.
            before = geometry(window)
            subprocess.run(["xdotool", "windowmove", str(window.id), "120", "90"], env=env,
                           check=True)
            placed = wait_for_new_place(window, before, "moved")
            f11(lambda: wait_for_picture(x, root, 2, 160, 128,
                                         "full screen from the moved window"))
            f11(lambda: wait_for_geometry(window, placed, "back from full screen, where it was"))

            manager.kill()  # the check window's id stays on the root window
            manager.wait()

            def full_screen_without_manager():
                if not classic:
                    wait_for_geometry(window, (0, 0, 1280, 800), "full screen, the manager gone")
                wait_for_picture(x, root, 2, 160, 128, "full screen, the manager gone")

            def back_without_manager():
                if not classic:  # which keeps its window where it was
                    wait_for_geometry(window, (400, 264, 480, 272), "back, the manager gone")
                wait_for_picture(x, window, 1, 0, 0, "back from full screen, the manager gone")

            f11(full_screen_without_manager)
            f11(back_without_manager)

        play(game, [], env, x, work, steps)

    session(1280, 800, resizing)

    def wide(env, x, work, manager):
        def steps(player, window, classic):
            wait_for_picture(x, x.screen().root, 3, 240, 132, "1920 x 1080, --fullscreen")
        play(game, ["--fullscreen"], env, x, work, steps)

    session(1920, 1080, wide)
    print("under a window manager: resized, maximised and full screen at whole scale; "
          "full screen also once the manager is gone")
    return 0


if __name__ == "__main__":
    sys.exit(main())

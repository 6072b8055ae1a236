#!/usr/bin/python3
"""End to end: watching a replay in a real window (Xvfb), with HOME in a temporary folder.
The viewer's keys never reach the replayed game: P shows "PAUSED" over the frame and holds
the playback, P again goes on, F11 and Alt+Return switch full screen and back, the game's
own keys (arrows, Return, Space, Tab, Backspace, a click) do nothing; the playback still
ends verified, with status 0. The window's caption names the replay. Escape, and closing the window, stop it with status 0.
Usage: replay_viewer.py PATH_TO_SHARDFIELD PATH_TO_REPLAY"""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, display

from x_session import find_window, start_game, start_xvfb

HERE = os.path.dirname(os.path.abspath(__file__))
PAUSED_BOX = (171, 116, 140, 44)  # where "PAUSED" stands, in game pixels


def start(game, replay, env, x, work):
    """The viewer's window, which names the replay it plays."""
    caption = f"Shardfield - {os.path.basename(replay)} (replay)"
    return start_game(game, ["--replay", replay], env, x, work, stdout=subprocess.PIPE,
                      caption=caption)


def key(name, env, window):
    subprocess.run(["xdotool", "windowfocus", str(window.id)], env=env, capture_output=True)
    subprocess.run(["xdotool", "key", name], env=env, check=True)


def paused_pixels(x, window):
    """Pixels of the pale yellow of "PAUSED" inside its box."""
    g = window.get_geometry()
    scale = max(1, g.width // 480)
    bx, by, bw, bh = (v * scale for v in PAUSED_BOX)
    image = window.get_image(bx, by, bw, bh, X.ZPixmap, 0xFFFFFFFF).data
    count = 0
    for i in range(0, len(image), 4):
        b, gr, r = image[i], image[i + 1], image[i + 2]
        if r > 240 and 215 < gr < 250 and 130 < b < 190:
            count += 1
    return count


def wait_for(what, test, seconds=20):
    deadline = time.monotonic() + seconds
    while not test():
        if time.monotonic() > deadline:
            sys.exit(f"FAIL: {what}")
        time.sleep(0.1)


def finish(viewer, seconds=60):
    try:
        out, _ = viewer.communicate(timeout=seconds)
    except subprocess.TimeoutExpired:
        viewer.kill()
        sys.exit("FAIL: the playback did not end")
    return viewer.returncode, out


def main():
    game, replay = sys.argv[1], os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="shardfield-replay-viewer-") as work:
        server, name = start_xvfb(work, "1280x800x24")
        try:
            env = dict(os.environ, HOME=work, DISPLAY=name, SDL12COMPAT_WINDOW_SCALING="1")
            x = display.Display(name)

            viewer, window = start(game, replay, env, x, work)
            time.sleep(1)
            key("p", env, window)
            wait_for("no PAUSED after P", lambda: paused_pixels(x, window) > 100)
            held = paused_pixels(x, window)
            time.sleep(1.5)
            if paused_pixels(x, window) != held:
                sys.exit("FAIL: the paused playback went on drawing")
            for press in ["Right", "Return", "space", "Tab", "BackSpace"]:
                key(press, env, window)
            key("p", env, window)
            wait_for("PAUSED stayed after P again", lambda: paused_pixels(x, window) == 0)
            key("F11", env, window)
            time.sleep(0.8)
            key("alt+Return", env, window)
            time.sleep(0.3)
            for press in ["Up", "Left", "Return", "Tab"]:
                key(press, env, window)
            subprocess.run(["xdotool", "mousemove", "--window", str(window.id), "240", "205",
                            "click", "1"], env=env, check=True)
            status, out = finish(viewer)
            if status != 0 or not out.endswith(" frames, verified\n"):
                sys.exit(f"FAIL: the watched playback ended with status {status}: {out!r}")

            for stop in ["Escape", "close"]:
                # The last viewer's window may outlive its process for a moment on a busy
                # machine: the next one is looked for once it is gone.
                wait_for("the last viewer's window gone", lambda: find_window(x, "Shardfield") is None)
                viewer, window = start(game, replay, env, x, work)
                time.sleep(1)
                if stop == "close":
                    subprocess.run(["/usr/bin/python3", os.path.join(HERE, "close_window.py"),
                                    str(window.id)], env=env, check=True)
                else:
                    key(stop, env, window)
                status, out = finish(viewer, 20)
                if status != 0 or " stopped at frame " not in out:
                    sys.exit(f"FAIL: {stop} ended the playback with status {status}: {out!r}")
        finally:
            server.kill()
    print("replay viewer: paused, switched and pressed, still verified; Escape and close stop it")
    return 0


if __name__ == "__main__":
    sys.exit(main())

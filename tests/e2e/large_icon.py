#!/usr/bin/python3
"""End to end: an icon picture of 2048 x 2048 pixels, more than an X server takes in one
request, is refused with the game's warning, and the game starts and plays on with its
usual icon instead of ending on an X error (BadLength). Writes the icon into the data
directory of a game built for this test, and runs it on a private Xvfb.
Usage: large_icon.py PATH_TO_FIXTURE_GAME ITS_DATA_DIR"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import display

from x_session import game_env, private_xvfb, start_game


def main():
    game, data_dir = sys.argv[1], sys.argv[2]
    icon = os.path.join(data_dir, "images", "icon.png")
    subprocess.run(["convert", "-size", "2048x2048", "xc:#3060c0", "PNG32:" + icon], check=True)
    expected = ("\nWarning: No joysticks available.\n"
                f"\nWarning: The icon image {icon} (2048 x 2048) is too large for the window"
                " system; the window keeps its usual icon.\n")
    with tempfile.TemporaryDirectory(prefix="shardfield-large-icon-") as work:
        with private_xvfb(work) as name:
            player, _ = start_game(game, [], game_env(work, name), display.Display(name), work)
            time.sleep(1)
            running = player.poll() is None
            player.send_signal(signal.SIGTERM)
            status = player.wait(timeout=20)
        errors = open(os.path.join(work, "stderr")).read()
    if not running:
        sys.exit(f"FAIL: the game ended soon after its window showed: {errors!r}")
    if status != 0:
        sys.exit(f"FAIL: the game ended with status {status}: {errors!r}")
    if errors != expected:
        sys.exit(f"FAIL: standard error was {errors!r}")
    print("a 2048 x 2048 icon is refused with a warning; the game runs and quits with status 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())

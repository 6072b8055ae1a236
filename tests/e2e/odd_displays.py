#!/usr/bin/python3
"""End to end: X screens on which SDL refuses the game's one mode (a screen smaller than
480 x 272, one 8 bits deep) end the start with status 1 and a reason of the game's own
after "I could not open the display" (and after the full-screen warning, when full screen
was asked for), not a stale text from an earlier SDL call; the state file is not touched.
An SDL that does open the mode there (the classic SDL 1.2 takes a window of any size and
depth) simply runs, and is quit with SIGTERM.
Usage: odd_displays.py PATH_TO_SHARDFIELD"""
import os
import re
import signal
import subprocess
import sys
import tempfile

from x_session import game_env, private_xvfb, run_cases

REASON = r"the display offers no 480 x 272 mode at 16 bits( \(its screen is [^\n]*\))?"
TAIL = "The Simple DirectMedia error that occured was:\n" + REASON + "\n\n"
FULL_SCREEN = "\nWarning: I could not set up fullscreen video for 480x272 mode.\n" + TAIL
WINDOW = "\nError: I could not open the display.\n" + TAIL
NO_JOYSTICK = "\nWarning: No joysticks available.\n"

CASES = [("a 320 x 200 screen", "320x200x24", []),
         ("a 320 x 200 screen, full screen asked for", "320x200x24", ["--fullscreen"]),
         ("an 8-bit screen", "640x480x8", [])]


def run_case(game, work, name, screen, args):
    home = tempfile.mkdtemp(dir=work)
    with private_xvfb(work, screen) as display_name:
        player = subprocess.Popen([game, *args], env=game_env(home, display_name),
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            errors = player.communicate(timeout=5)[1]
        except subprocess.TimeoutExpired:
            player.send_signal(signal.SIGTERM)
            errors = player.communicate(timeout=15)[1]
            if player.returncode == 0:
                print(f"{name}: this SDL opens the window there; the game runs")
                return None
    # Literal text around each reason, which is matched as the expression it is.
    literal_parts = (NO_JOYSTICK + (FULL_SCREEN if args else "") + WINDOW).split(REASON)
    expected = REASON.join(re.escape(part) for part in literal_parts)
    if player.returncode != 1:
        return f"{name}: the game ended with status {player.returncode}, not 1"
    if not re.fullmatch(expected, errors):
        return f"{name}: standard error was {errors!r}"
    if os.listdir(home):
        return f"{name}: the state file was touched"
    print(f"{name}: status 1 with the game's own reason")
    return None


if __name__ == "__main__":
    sys.exit(run_cases("shardfield-displays-", run_case, CASES))

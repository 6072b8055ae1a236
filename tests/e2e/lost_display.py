#!/usr/bin/python3
"""End to end: the connection to the X server is lost in the middle of a game (the server
ends, as with the desktop session, or the window is xkill'ed); the game in progress is
saved, the game says why it ends, and the program ends with status 1, as Xlib ends it;
the run's replay is saved too, up to the last whole frame, and plays back verified.
Runs the real game on a private Xvfb per case, with HOME in a temporary folder.
Usage: lost_display.py PATH_TO_SHARDFIELD"""
import os
import struct
import subprocess
import sys
import tempfile
import time

from Xlib import display

from x_session import game_env, run_cases, start_game, start_play, start_xvfb

# The lost connection, or, on the classic SDL 1.2, the X error about the xkill'ed window
# that comes first.
MESSAGES = [f"\nError: {why}; the game is saved before the program ends.\n"
            for why in ("the connection to the display was lost",
                        "the display sent an error that ends the program")]

CASES = [("the X server ends",), ("xkill",)]


def run_case(game, work, case):
    home = tempfile.mkdtemp(dir=work)
    server, name = start_xvfb(work)
    player = None
    try:
        x = display.Display(name)
        env = game_env(home, name)
        replay = os.path.join(home, "run.sfr")
        player, window = start_game(game, ["--record", replay], env, x, work)
        if not start_play(name, env, window):
            return f"{case}: the game did not start"
        subprocess.run(["xdotool", "key", "Up"], env=env, capture_output=True)
        time.sleep(0.3)
        if case == "xkill":
            subprocess.run(["xkill", "-id", str(window.id)], env=env, capture_output=True)
        else:
            server.terminate()
            server.wait()
        try:
            status = player.wait(timeout=20)
        except subprocess.TimeoutExpired:
            return f"{case}: the game did not end"
    finally:
        if player is not None and player.poll() is None:
            player.kill()
            player.wait()
        if server.poll() is None:
            server.terminate()
            server.wait()
    errors = open(os.path.join(work, "stderr")).read()
    if status != 1:
        return f"{case}: the game ended with status {status}, not 1"
    if not any(message in errors for message in MESSAGES):
        return f"{case}: the game did not say why it ended: {errors!r}"
    state = os.path.join(home, ".shardfield-state")
    if not os.path.isfile(state):
        return f"{case}: nothing was saved"
    data = open(state, "rb").read()
    if len(data) != 2766 or data[33] != 1 or data[34] != 7 or data[35] != 1:
        return f"{case}: the save holds no game in progress at level 1 with 7 lives"
    if struct.unpack_from("<i", data, 46)[0] == 0:
        return f"{case}: the saved ship has no position"
    played = subprocess.run([game, "--timedemo", replay], capture_output=True, text=True,
                            env=dict(os.environ, HOME=home, SDL_VIDEODRIVER="dummy"))
    if played.returncode != 0 or not played.stdout.endswith(", verified\n"):
        return f"{case}: the replay does not play back verified: {played.stdout}{played.stderr}"
    print(f"{case}: the game in progress was saved, status 1, with the game's own message;"
          " its replay plays back verified")
    return None


if __name__ == "__main__":
    sys.exit(run_cases("shardfield-lost-display-", run_case, CASES))

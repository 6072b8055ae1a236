#!/usr/bin/python3
"""End to end: the game started without standard error (shardfield 2>&-), or without any of
the three standard streams, opens its window on a private Xvfb, quits on SIGTERM with
status 0 and saves its state. Were descriptor 2 left closed, the X connection would take
it, the joystick warning would be written into the X stream, and the game would hang for
ever, deaf to SIGTERM.
Usage: closed_streams.py PATH_TO_SHARDFIELD"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import display

from x_session import find_window, game_env, private_xvfb, run_cases

CASES = [("standard error closed", (2,)), ("all three closed", (0, 1, 2))]


def run_case(game, work, name, closed):
    home = tempfile.mkdtemp(dir=work)
    with private_xvfb(work) as display_name:
        return run_game(game, name, closed, display.Display(display_name),
                        game_env(home, display_name), home)


def run_game(game, name, closed, x, env, home):
    def close_streams():
        for fd in closed:
            os.close(fd)

    player = subprocess.Popen([game], env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              preexec_fn=close_streams)
    try:
        deadline = time.monotonic() + 60
        while find_window(x, "Shardfield") is None:
            if player.poll() is not None:
                return (f"{name}: the game ended with status {player.returncode}"
                        " before its window showed")
            if time.monotonic() > deadline:
                return f"{name}: no window appeared"
            time.sleep(0.1)
        time.sleep(0.3)
        player.send_signal(signal.SIGTERM)
        try:
            status = player.wait(timeout=15)
        except subprocess.TimeoutExpired:
            return f"{name}: the game did not end on SIGTERM"
    finally:
        if player.poll() is None:
            player.kill()
            player.wait()
    if status != 0:
        return f"{name}: the game ended with status {status}"
    state = os.path.join(home, ".shardfield-state")
    if not os.path.isfile(state) or os.path.getsize(state) != 2766:
        return f"{name}: no state file of 2766 bytes was saved"
    print(f"{name}: window shown, status 0 on SIGTERM, state saved")
    return None


if __name__ == "__main__":
    sys.exit(run_cases("shardfield-streams-", run_case, CASES))

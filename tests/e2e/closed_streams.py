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

from x_session import find_window, start_xvfb

CASES = [("standard error closed", (2,)), ("all three closed", (0, 1, 2))]


def run_case(game, name, closed, x, display_name, work):
    home = tempfile.mkdtemp(dir=work)
    env = dict(os.environ, HOME=home, DISPLAY=display_name, SDL12COMPAT_WINDOW_SCALING="1")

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
                return f"{name}: the game ended with status {player.returncode} before its window showed"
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


def main():
    game = sys.argv[1]
    with tempfile.TemporaryDirectory(prefix="shardfield-streams-") as work:
        server, name = start_xvfb(work)
        try:
            x = display.Display(name)
            failures = [f for f in (run_case(game, case, closed, x, name, work)
                                    for case, closed in CASES) if f]
        finally:
            server.terminate()
            server.wait()
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

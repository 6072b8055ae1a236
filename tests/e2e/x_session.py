"""What the end-to-end tests in Python share: a private Xvfb and finding the game's window."""
import os
import subprocess
import sys
import time

from Xlib import error


def start_xvfb(work, screen="800x600x24"):
    """Xvfb picks a free display number itself and writes it to the given descriptor.
    Returns the server's process and the display's name."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0",
                               screen, "-nolisten", "tcp"], pass_fds=(write_end,),
                              stderr=open(os.path.join(work, "xvfb.log"), "w"))
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    if not number:
        server.kill()
        sys.exit("FAIL: Xvfb did not start")
    return server, ":" + number


def find_window(x, name):
    pending = [x.screen().root]
    while pending:
        window = pending.pop()
        try:
            if window.get_wm_name() == name:
                return window
            pending.extend(window.query_tree().children)
        except error.BadWindow:  # gone while we looked
            pass
    return None


def start_game(game, args, env, x, work, seconds=60, stdout=subprocess.DEVNULL):
    """Starts the game and waits for its window (long enough for a loaded machine or a
    sanitizer build). Returns the game's process and its window."""
    player = subprocess.Popen([game, *args], env=env, stdout=stdout, text=True,
                              stderr=open(os.path.join(work, "stderr"), "w"))
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if player.poll() is not None:
            sys.exit(f"FAIL: the game ended with status {player.returncode}")
        window = find_window(x, "Shardfield")
        if window is not None:
            return player, window
        time.sleep(0.1)
    player.kill()
    sys.exit("FAIL: no Shardfield window appeared")


def sdl_provider(pid):
    """ "sdl12-compat" or "classic": the SDL 1.2 the running game has loaded."""
    here = os.path.dirname(os.path.abspath(__file__))
    return subprocess.run(["/usr/bin/python3", os.path.join(here, "sdl_provider.py"), str(pid)],
                          capture_output=True, text=True).stdout.strip()

"""What the end-to-end tests in Python share: a private Xvfb, the game's environment,
finding the game's window and running a table of cases."""
import contextlib
import os
import subprocess
import sys
import tempfile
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


@contextlib.contextmanager
def private_xvfb(work, screen="800x600x24"):
    """A private Xvfb for the length of a with block, which is given the display's name."""
    server, name = start_xvfb(work, screen)
    try:
        yield name
    finally:
        server.terminate()
        server.wait()


def game_env(home, name):
    """The environment of the game under test: its HOME, the display, the window unscaled."""
    return dict(os.environ, HOME=home, DISPLAY=name, SDL12COMPAT_WINDOW_SCALING="1")


def run_cases(prefix, run_case, cases):
    """Runs run_case(game, work, *case) for each case, the game being the command line's
    first argument, all in one temporary folder; each returns None or what failed. Prints
    the failures; returns the exit status, 1 if any failed."""
    with tempfile.TemporaryDirectory(prefix=prefix) as work:
        failures = [f for f in (run_case(sys.argv[1], work, *case) for case in cases) if f]
    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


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

#!/usr/bin/python3
"""End to end: a recording never costs the saved game, however full the disk. HOME is a
small file system (a size-limited tmpfs, mounted in a mount namespace of the test's own, so
that nothing outlives it) holding a saved game; the real game records its run there under
Xvfb, given a stream of keys the title ignores, then a game is started and the window
closed. The game in progress is saved, the replay's unfinished file is removed with a
warning, and the run ends with status 1 and the replay's error:
- the replay fills the disk: its write fails during the run;
- the disk fills at the save: the replay's writes all went through, something else took
  the rest, and the save finds no room until the replay gives way.
Usage: full_disk.py PATH_TO_SHARDFIELD. Mounting needs root: anyone else skips (status 77)."""
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, XK, display
from Xlib.ext import xtest

from x_session import game_env, run_cases, start_game, start_play, start_xvfb

HERE = os.path.dirname(os.path.abspath(__file__))
PRIVATE = "SHARDFIELD_FULL_DISK_NAMESPACE"
CASES = [("the replay fills the disk", 64), ("the disk fills at the save", 128)]


def temporary_files(home):
    return [name for name in os.listdir(home) if ".tmp-" in name]


def recording_size(home):
    """The size of the replay being written (run.sfr.tmp-XXXXXX), or None when there is none."""
    for name in temporary_files(home):
        if name.startswith("run.sfr.tmp-"):
            try:
                return os.stat(os.path.join(home, name)).st_size
            except FileNotFoundError:
                pass
    return None


def settled_size(home):
    """The replay's size once it has stayed the same for a fifth of a second."""
    size = recording_size(home)
    while True:
        time.sleep(0.2)
        now = recording_size(home)
        if now == size:
            return size
        size = now


def fill(path):
    """Writes to path until the file system has no room left."""
    with open(path, "wb", buffering=0) as out:
        try:
            while True:
                out.write(b"\0" * 4096)
        except OSError:
            pass


def save_a_game(game, home):
    """A first run on the small file system leaves the saved game there."""
    first = subprocess.Popen([game], env=dict(os.environ, HOME=home, SDL_VIDEODRIVER="dummy"),
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 30
    # The lock is made once the game has read the saved game, when SIGTERM is a quit.
    while not os.path.exists(home + "/.shardfield-state.lock") and time.monotonic() < deadline:
        time.sleep(0.05)
    first.terminate()
    first.wait(timeout=20)


def run_case(game, work, case, size_kib):
    home = tempfile.mkdtemp(dir=work)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_kib}k,mode=0700", "tmpfs", home],
                   check=True)
    try:
        return run_on_small_home(game, work, case, home)
    finally:
        subprocess.run(["umount", home], check=True)


def run_on_small_home(game, work, case, home):
    state = os.path.join(home, ".shardfield-state")
    replay = os.path.join(home, "run.sfr")
    save_a_game(game, home)
    if os.path.getsize(state) != 2766 or open(state, "rb").read()[33] != 0:
        return f"{case}: the first run saved no game"
    server, name = start_xvfb(work)
    player = None
    try:
        x = display.Display(name)
        env = game_env(home, name)
        player, window = start_game(game, ["--record", replay], env, x, work)
        subprocess.run(["xdotool", "windowfocus", str(window.id)], env=env, capture_output=True)
        # Two letters in turn: a release followed at once by a press of the same key would
        # be taken for the key's own repeat.
        letters = [x.keysym_to_keycode(XK.string_to_keysym(k)) for k in ("a", "b")]
        deadline = time.monotonic() + 60
        while True:
            size = recording_size(home)
            if case == "the replay fills the disk" and (size is None or
                                                        os.statvfs(home).f_bavail == 0):
                break  # the replay has given up, or (as it did once) fills the disk
            if case == "the disk fills at the save" and size:  # its buffer written once
                # Seen while the write of it still goes on (a busy machine), the file
                # would grow into the filler's room: the size must have settled first.
                settled_size(home)
                fill(os.path.join(home, "filler"))
                break
            if time.monotonic() > deadline:
                return f"{case}: the replay never got that far ({size} bytes)"
            # A few at a time: the queue of SDL 1.2 drops what goes past its length.
            for i in range(5):
                xtest.fake_input(x, X.KeyPress, letters[i % 2])
                xtest.fake_input(x, X.KeyRelease, letters[i % 2])
            x.sync()
            time.sleep(0.002)
        if not start_play(name, env, window):
            return f"{case}: the game did not start"
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "close_window.py"),
                        str(window.id)], env=env, check=True)
        try:
            status = player.wait(timeout=30)
        except subprocess.TimeoutExpired:
            return f"{case}: the game did not end"
    finally:
        if player is not None and player.poll() is None:
            player.kill()
            player.wait()
        server.terminate()
        server.wait()
    errors = open(os.path.join(work, "stderr")).read()
    data = open(state, "rb").read()
    if len(data) != 2766 or data[33] != 1:
        return f"{case}: the game in progress was not saved: {errors!r}"
    removed = (f"Warning: the replay {replay} could not be written "
               f"({os.strerror(28)}); its unfinished file is removed"
               if case == "the replay fills the disk" else
               f"Warning: the disk is full: the unfinished replay {replay} is removed")
    if removed not in errors:
        return f"{case}: the removal of the replay was not said: {errors!r}"
    if not errors.endswith(f"Error: the replay could not be saved as {replay}\n"):
        return f"{case}: the lost replay was not said last: {errors!r}"
    if status != 1:
        return f"{case}: the game ended with status {status}, not 1"
    if os.path.exists(replay) or temporary_files(home):
        return f"{case}: left behind: {sorted(os.listdir(home))}"
    print(f"{case}: the game in progress was saved, the replay removed with a warning, status 1")
    return None


if __name__ == "__main__":
    if os.environ.get(PRIVATE) != "1":
        if os.geteuid() != 0:
            print("SKIP: mounting the small file system the test needs takes root")
            sys.exit(77)
        os.execvpe("unshare", ["unshare", "--mount", "--propagation", "private",
                               sys.executable, *sys.argv], dict(os.environ, **{PRIVATE: "1"}))
    sys.exit(run_cases("shardfield-full-disk-", run_case, CASES))

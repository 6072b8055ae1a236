#!/usr/bin/python3
"""Records the replays kept in this folder with the real game, as a player makes them: the
game with --seed and --record in a window on a private Xvfb, driven by xdotool, each from a
saved game of its own (written here) or none. The suite plays them back verified
(tests/replay/replay_program_test.cpp, tests/web/browser_test.mjs); run this again only
when the game changes what a frame does, and commit what it writes.
Usage: record_replays.py PATH_TO_SHARDFIELD [NAME ...]"""
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time

from Xlib import X, display

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from x_session import start_game, start_xvfb  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def saved_game(lives, level, score, high, asteroids):
    """A state file: a game in progress, the ship alive in the middle pointing up, the given
    asteroids (size, x, y, xm, ym), no bullets and no debris."""
    body = bytes([1, lives, level, 1, 0])
    body += struct.pack("<7i", score, high, 240 * 16, 136 * 16, 0, 0, 90)
    body += bytes(5 * 20)
    for i in range(20):
        if i < len(asteroids):
            size, x, y, xm, ym = asteroids[i]
            shape = [v for k in range(6) for v in (k % 3, 60 * k + 15)]
            body += struct.pack("<20i", 1, size, x, y, xm, ym, 0, 1, *shape)
        else:
            body += bytes(80)
    body += bytes(50 * 20)
    return b"Shardfield State File\n2001.12.01\n" + body


class Player:
    def __init__(self, x, window, process):
        self.x, self.window, self.process = x, window, process
        self.scale = window.get_geometry().width // 480

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], check=True, env=os.environ)

    def key(self, name, hold=0.0):
        if hold:
            self.xdotool("keydown", name)
            time.sleep(hold)
            self.xdotool("keyup", name)
        else:
            self.xdotool("key", name)

    def click(self, gx, gy):
        self.xdotool("mousemove", "--window", str(self.window.id), str(gx * self.scale + self.scale // 2),
                     str(gy * self.scale + self.scale // 2), "click", "1")

    def focus_away(self):
        self.x.set_input_focus(X.NONE, X.RevertToNone, X.CurrentTime)
        self.x.sync()

    def focus_back(self):
        self.window.set_input_focus(X.RevertToParent, X.CurrentTime)
        self.x.sync()

    def close(self):
        subprocess.run(["/usr/bin/python3", os.path.join(HERE, "..", "e2e", "close_window.py"),
                        str(self.window.id)], check=True, env=os.environ)

    def signal(self, number):
        self.process.send_signal(number)


def title(p):
    """The fly-in, the settled title with its scores and blinking; SIGTERM ends it."""
    time.sleep(3)
    p.signal(signal.SIGTERM)


def play(p):
    """A new game by mouse, turns, thrust and shots, a pause by key and by the window,
    full screen and back (F11, then Alt+Return), the title by Escape, CONTINUE by mouse,
    more shots, and the window closed."""
    time.sleep(1)
    p.click(240, 188)
    time.sleep(0.5)
    p.key("Right", 0.3)
    p.key("Up", 0.5)
    for _ in range(6):
        p.key("Return")
        time.sleep(0.15)
    p.key("p")
    time.sleep(0.6)
    p.key("p")
    p.key("Left", 0.4)
    p.focus_away()
    time.sleep(0.6)
    p.focus_back()
    time.sleep(0.2)
    p.key("space")
    time.sleep(0.3)
    p.key("F11")
    time.sleep(0.8)
    p.key("alt+Return")
    time.sleep(0.5)
    p.key("Escape")
    time.sleep(0.8)
    p.click(240, 205)
    time.sleep(0.3)
    for _ in range(3):
        p.key("Return")
        time.sleep(0.2)
    p.key("Up", 0.3)
    time.sleep(0.5)
    p.close()


def level(p):
    """A saved game continued by Backspace; one shot clears level 1, level 2 is played a
    little; SIGHUP ends it."""
    time.sleep(1)
    p.key("BackSpace")
    time.sleep(0.5)
    p.key("Return")
    time.sleep(1.5)
    p.key("Right", 0.25)
    for _ in range(4):
        p.key("Return")
        time.sleep(0.2)
    time.sleep(1)
    p.signal(signal.SIGHUP)


def game_over(p):
    """A saved game on its last two lives continued by Backspace: a crash, the ship forced
    back with Shift into the pieces, the last crash, the game over and the title with a new
    high score; Tab quits."""
    time.sleep(1)
    p.key("BackSpace")
    time.sleep(2.5)
    p.key("shift", 1.5)
    time.sleep(3.5)
    p.key("Tab")


FIXTURES = {
    "title": (1, None, title),
    "play": (2, None, play),
    "level": (3, saved_game(3, 1, 1230, 5000, [(1, 240, 80, 0, 0)]), level),
    "game-over": (4, saved_game(2, 3, 4500, 4000, [(2, 290, 136, -1, 0), (1, 60, 30, 1, 1)]),
                  game_over),
}


def record(game, name, x, work):
    seed, state, script = FIXTURES[name]
    home = os.path.join(work, name)
    os.mkdir(home)
    if state is not None:
        with open(os.path.join(home, ".shardfield-state"), "wb") as f:
            f.write(state)
    out = os.path.join(home, name + ".sfr")
    env = dict(os.environ, HOME=home, SDL12COMPAT_WINDOW_SCALING="1")
    process, window = start_game(game, ["--seed", str(seed), "--record", out], env, x, work)
    time.sleep(0.5)
    script(Player(x, window, process))
    if process.wait(timeout=30) != 0:
        sys.exit(f"FAIL: {name}: the game ended with status {process.returncode}")
    shutil.copy(out, os.path.join(HERE, name + ".sfr"))
    print(f"{name}.sfr: {os.path.getsize(out)} bytes")


def main():
    game = os.path.abspath(sys.argv[1])
    names = sys.argv[2:] or list(FIXTURES)
    work = tempfile.mkdtemp(prefix="shardfield-replays-")
    server, name = start_xvfb(work, "1280x800x24")
    os.environ["DISPLAY"] = name
    try:
        x = display.Display(name)
        for fixture in names:
            record(game, fixture, x, work)
    finally:
        server.kill()
        shutil.rmtree(work)


if __name__ == "__main__":
    main()

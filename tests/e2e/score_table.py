#!/usr/bin/python3
"""End to end: a game that enters the score table, played under Xvfb with real keys, then
watched from the table in the real window. HOME holds a saved game on its last life, an
asteroid drifting into the ship, and a settings file that names the player. Return on the
title continues it and its last ship is lost: the table (--scores --json) then holds it,
with its score, level, name and replay, which plays back verified to the game's last frame
(--timedemo --frames). H on the title shows the table, Return watches the game (every frame
checked as --replay checks it) and the table then says VERIFIED, in its green under the
list; Escape goes back to the title, Tab quits with status 0, and standard error holds
nothing but the joystick's warning.
Usage: score_table.py PATH_TO_SHARDFIELD."""
import json
import os
import struct
import subprocess
import sys
import time

from Xlib import X, display

from x_session import game_env, key, private_xvfb, run_cases, start_game

NO_JOYSTICK = "\nWarning: No joysticks available.\n"


def last_life_state():
    """The state file of a game on its last life, an asteroid 30 pixels right of the ship
    and drifting into it: over within some 150 frames, with 550 points at level 2."""
    body = bytes([1, 1, 1, 1, 0]) + struct.pack("<7i", 500, 900, 240 * 16, 136 * 16, 0, 0, 90)
    body += bytes(5 * 20)  # no bullets
    asteroid = struct.pack("<8i", 1, 1, 270, 136, -1, 0, 0, 0)
    asteroid += b"".join(struct.pack("<2i", k % 3, 60 * k + 10) for k in range(6))
    body += asteroid + bytes(19 * 80 + 50 * 20)
    state = b"Shardfield State File\n2001.12.01\n" + body
    assert len(state) == 2766
    return state


def green_under_the_list(window):
    """The columns lit in the table's good news (96, 255, 96 as the 5-6-5 picture shows it)
    on the line under the list, at scale 1: (first, last), or None."""
    image = window.get_image(0, 206, 480, 20, X.ZPixmap, 0xFFFFFFFF).data
    stride = len(image) // 20
    columns = [i for i in range(480) for row in range(20)
               if (lambda b, g, r: g > 240 and 80 < r < 120 and 80 < b < 120)(
                   *image[row * stride + i * 4:row * stride + i * 4 + 3])]
    return (min(columns), max(columns)) if columns else None


def says_verified(window):
    """VERIFIED, eight letters centred (and not the longer words said while the game is
    looked for in its replay)."""
    lit = green_under_the_list(window)
    return lit is not None and 200 < lit[0] and lit[1] < 280


def wait_for(what, test, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        found = test()
        if found:
            return found
        time.sleep(0.2)
    sys.exit(f"FAIL: {what}")


def run_case(game, work):
    home = os.path.join(work, "home")
    os.makedirs(os.path.join(home, ".config", "shardfield"))
    with open(os.path.join(home, ".shardfield-state"), "wb") as f:
        f.write(last_life_state())
    with open(os.path.join(home, ".config", "shardfield", "settings.ini"), "w") as f:
        f.write("name = Xvfb Tester\n")
    table = os.path.join(home, ".local", "share", "shardfield", "scores")
    with private_xvfb(work) as name:
        env = game_env(home, name)
        env.pop("XDG_DATA_HOME", None)
        env.pop("XDG_CONFIG_HOME", None)
        x = display.Display(name)
        player, window = start_game(game, [], env, x, work)
        time.sleep(1)
        key("Return", env, window)  # CONTINUE

        def entered():
            listed = subprocess.run([game, "--scores", "--json"], env=env, capture_output=True,
                                    text=True)
            if listed.returncode != 0 or not os.path.exists(table):
                return None
            entries = json.loads(listed.stdout)["entries"]
            if not entries or not entries[0]["replay"] or not os.path.getsize(entries[0]["replay"]):
                return None
            return entries[0]
        entry = wait_for("no game entered the score table", entered, 30)
        want = {"rank": 1, "score": 550, "name": "XVFB TESTER", "level": 2, "continued": True}
        got = {k: entry[k] for k in want}
        if got != want:
            return f"the entry is {got}, not {want}"
        first, last = entry["first_frame"], entry["last_frame"]
        if not 1 < first < last:
            return f"the game's frames are {first} to {last}"
        checked = subprocess.run([game, "--timedemo", entry["replay"], "--frames",
                                  f"{first}-{last}"], capture_output=True, text=True,
                                 env=dict(env, SDL_VIDEODRIVER="dummy"))
        if checked.stdout != f"{entry['replay']}: frames {first} to {last}, verified\n":
            return f"the kept replay: {checked.stdout!r} {checked.stderr!r}"

        key("h", env, window)  # the table over the title
        time.sleep(0.5)
        if green_under_the_list(window):
            return "the table says something before a game is watched"
        key("Return", env, window)  # watch the game
        wait_for("the watched game did not end VERIFIED",
                 lambda: says_verified(window) and player.poll() is None,
                 (last - first) / 50 + 20)
        key("Escape", env, window)  # back to the title
        time.sleep(0.5)
        key("Tab", env, window)  # quit
        try:
            status = player.wait(timeout=20)
        except subprocess.TimeoutExpired:
            player.kill()
            return "the game did not quit on Tab after the table"
    with open(os.path.join(work, "stderr")) as f:
        errors = f.read()
    if status != 0 or errors != NO_JOYSTICK:
        return f"status {status}, standard error {errors!r}"
    return None


if __name__ == "__main__":
    sys.exit(run_cases("shardfield-scores-", run_case, [()]))

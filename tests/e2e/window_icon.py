#!/usr/bin/python3
"""End to end: the icon the game gives its X window (_NET_WM_ICON, what window managers
show in title bars and task switchers) is the icon picture, opaque in every pixel. The
game hands its icon over with every mask bit set, so whatever the picture leaves
transparent would show as black there; the picture is drawn to be square and opaque.
Runs the real game on a private Xvfb with HOME in a temporary folder.
Usage: window_icon.py PATH_TO_SHARDFIELD PATH_TO_ICON_PNG
Exits 77 (skipped) when the classic SDL 1.2 sets no _NET_WM_ICON at all."""
import subprocess
import sys
import tempfile
import time

from Xlib import X, display

from x_session import game_env, private_xvfb, sdl_provider, start_game

SKIPPED = 77


def picture(path):
    """The PNG's width, height and pixels as (r, g, b, a) rows, through ImageMagick."""
    size = subprocess.run(["identify", "-format", "%w %h", path], capture_output=True,
                          check=True, text=True).stdout.split()
    width, height = int(size[0]), int(size[1])
    data = subprocess.run(["convert", path, "-depth", "8", "rgba:-"], capture_output=True,
                          check=True).stdout
    if len(data) != width * height * 4:
        sys.exit(f"FAIL: ImageMagick gave {len(data)} bytes for a {width} x {height} picture")
    return width, height, [tuple(data[i:i + 4]) for i in range(0, len(data), 4)]


def window_icon(x, window, seconds):
    """The first icon of the window's _NET_WM_ICON: width, height, ARGB values; or None."""
    atom = x.intern_atom("_NET_WM_ICON")
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        prop = window.get_full_property(atom, X.AnyPropertyType)
        if prop is not None and len(prop.value) >= 2:
            width, height = prop.value[0], prop.value[1]
            return width, height, list(prop.value[2:2 + width * height])
        time.sleep(0.1)
    return None


def main():
    game, icon_path = sys.argv[1], sys.argv[2]
    width, height, pixels = picture(icon_path)
    with tempfile.TemporaryDirectory(prefix="shardfield-icon-") as work:
        with private_xvfb(work) as name:
            x = display.Display(name)
            player, window = start_game(game, [], game_env(work, name), x, work)
            try:
                icon = window_icon(x, window, 10)
                if icon is None:
                    provider = sdl_provider(player.pid)
                    if provider == "classic":
                        print("SKIP: the classic SDL 1.2 sets no _NET_WM_ICON")
                        return SKIPPED
                    sys.exit("FAIL: the window has no _NET_WM_ICON")
            finally:
                player.terminate()
                player.wait()

    got_width, got_height, values = icon
    if (got_width, got_height) != (width, height):
        sys.exit(f"FAIL: the window icon is {got_width} x {got_height}, the picture {width} x {height}")
    wrong = []
    for i, (value, (r, g, b, a)) in enumerate(zip(values, pixels)):
        shown = ((value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)
        if shown != (255, r, g, b) or a != 255:
            wrong.append(f"({i % width}, {i // width}): picture rgba {(r, g, b, a)}, "
                         f"window argb {shown}")
    if wrong:
        sys.exit(f"FAIL: {len(wrong)} of {width * height} icon pixels are not the opaque picture, "
                 f"first {wrong[0]}")
    print(f"window icon: {width} x {height}, every pixel the picture's own and opaque")
    return 0


if __name__ == "__main__":
    sys.exit(main())

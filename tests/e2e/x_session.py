"""What the end-to-end tests in Python share: a private Xvfb, the game's environment,
finding the game's window and running a table of cases."""
import contextlib
import os
import subprocess
import sys
import tempfile
import time

from Xlib import X, display, error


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


def start_game(game, args, env, x, work, seconds=60, stdout=subprocess.DEVNULL,
               caption="Shardfield"):
    """Starts the game and waits for its window, found by its caption (long enough for a
    loaded machine or a sanitizer build). Returns the game's process and its window."""
    player = subprocess.Popen([game, *args], env=env, stdout=stdout, text=True,
                              stderr=open(os.path.join(work, "stderr"), "w"))
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if player.poll() is not None:
            sys.exit(f"FAIL: the game ended with status {player.returncode}")
        window = find_window(x, caption)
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


def start_window_manager(work, env, seconds=20):
    """openbox on the display of env, once it has named its check window on the root."""
    manager = subprocess.Popen(["openbox"], env=env, stdout=subprocess.DEVNULL,
                               stderr=open(os.path.join(work, "openbox.log"), "w"))
    x = display.Display(env["DISPLAY"])
    check = x.intern_atom("_NET_SUPPORTING_WM_CHECK")
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if x.screen().root.get_full_property(check, X.AnyPropertyType) is not None:
            x.close()
            return manager
        time.sleep(0.1)
    manager.kill()
    sys.exit("FAIL: openbox did not start")


def place_picture(w, h):
    """The largest whole scale at which 480 x 272 fits into w x h, and its top-left corner,
    centred: where the game shows its picture."""
    scale = max(1, min(w // 480, h // 272))
    return scale, (w - 480 * scale) // 2, (h - 272 * scale) // 2


def picture_problem(x, window, scale, left, top):
    """None when the window shows the game's picture at this whole scale with its top-left
    corner at (left, top), on black: every pixel outside it black, every scale x scale
    block inside it of one colour, something lit near each of its edges. Otherwise what
    is wrong."""
    g = window.get_geometry()
    w, h = g.width, g.height
    if left < 0 or top < 0 or left + 480 * scale > w or top + 272 * scale > h:
        return f"a {w} x {h} window cannot hold the picture at scale {scale} at ({left}, {top})"
    try:  # a window partly off the screen (on its way to another size) cannot be read
        data = window.get_image(0, 0, w, h, X.ZPixmap, 0xFFFFFFFF).data
    except error.XError as e:
        return f"the {w} x {h} window cannot be read ({e.__class__.__name__})"
    stride = len(data) // h
    lit_rows, lit_columns = set(), set()
    previous = None
    for row in range(h):
        line = data[row * stride:row * stride + w * 4]
        inside = top <= row < top + 272 * scale
        bars = [line[:left * 4], line[(left + 480 * scale) * 4:]] if inside else [line]
        for bar in bars:
            if bar[0::4].strip(b"\0") or bar[1::4].strip(b"\0") or bar[2::4].strip(b"\0"):
                return f"row {row}: something lit beside the picture"
        if not inside:
            continue
        part = line[left * 4:(left + 480 * scale) * 4]
        if (row - top) % scale:
            if part != previous:
                return f"row {row}: not the row above it, at scale {scale}"
            continue
        pixels = [part[i * 4 * scale:i * 4 * scale + 4] for i in range(480)]
        if b"".join(p * scale for p in pixels) != part:
            return f"row {row}: its pixels do not come {scale} by {scale}"
        previous = part
        for i, p in enumerate(pixels):
            if max(p[0], p[1], p[2]) > 24:
                lit_rows.add((row - top) // scale)
                lit_columns.add(i)
    if not lit_rows:
        return "the picture is black"
    edges = (min(lit_rows), 271 - max(lit_rows), min(lit_columns), 479 - max(lit_columns))
    if max(edges) > 12:
        return f"nothing lit near an edge of the picture: {edges} picture pixels in"
    return None


def wait_for_picture(x, window, scale, left, top, what, seconds=20):
    deadline = time.monotonic() + seconds
    while True:
        problem = picture_problem(x, window, scale, left, top)
        if problem is None:
            return
        if time.monotonic() > deadline:
            sys.exit(f"FAIL: {what}: {problem} (picture at scale {scale}, ({left}, {top}))")
        time.sleep(0.2)


def geometry(window):
    """The window's size and its place on the screen (its parent may be a frame)."""
    g = window.get_geometry()
    corner = window.translate_coords(window.query_tree().root, 0, 0)
    return -corner.x, -corner.y, g.width, g.height


def wait_for_geometry(window, want, what, seconds=20):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if geometry(window) == want:
            return
        time.sleep(0.1)
    sys.exit(f"FAIL: {what}: the window is {geometry(window)}, expected {want}")


def key(name, env, window):
    subprocess.run(["xdotool", "windowfocus", str(window.id)], env=env, capture_output=True)
    subprocess.run(["xdotool", "key", name], env=env, check=True)


def hold_key(name, env, window, answered):
    """Presses the key and lets it go once answered() has returned, as a player's finger
    outlasts the game's answer. A key that xdotool lets go at once may be let go while the
    classic SDL 1.2 switches full screen on or off, which throws away the events waiting
    then; that SDL then takes the key for held and passes over its next press. The server's
    key repeat is off meanwhile, so that a long wait presses nothing more."""
    x = display.Display(env["DISPLAY"])
    x.change_keyboard_control(auto_repeat_mode=X.AutoRepeatModeOff)
    x.sync()
    subprocess.run(["xdotool", "windowfocus", str(window.id)], env=env, capture_output=True)
    subprocess.run(["xdotool", "keydown", name], env=env, check=True)
    try:
        answered()
    finally:
        subprocess.run(["xdotool", "keyup", name], env=env, check=True)
        x.change_keyboard_control(auto_repeat_mode=X.AutoRepeatModeDefault)
        x.close()


def lit_pixels(name, window):
    """Pixels with some red in the playfield's middle, where play draws the background."""
    shot = subprocess.run(["import", "-display", name, "-window", str(window.id), "-crop",
                           "170x110+300+150", "+repage", "-depth", "8", "rgb:-"],
                          capture_output=True).stdout
    return sum(1 for i in range(0, len(shot) - 2, 3) if shot[i] > 60)


def start_play(name, env, window, seconds=30):
    """Backspace on the title starts a game; True once it is on the screen."""
    deadline = time.monotonic() + seconds
    while lit_pixels(name, window) < 2000:
        if time.monotonic() > deadline:
            return False
        subprocess.run(["xdotool", "windowfocus", str(window.id), "key", "BackSpace"],
                       env=env, capture_output=True)
        time.sleep(0.3)
    return True

#!/usr/bin/python3
"""Draws the game's pictures in data/images/: the background redspot.jpg and the icons.

The background is a dark space scene (stars, a faint haze and a banded gas giant with a
red storm) of exactly the display's 480 x 272 pixels; every play frame is drawn on it,
so it stays dark enough for the white and grey lines to stand out. The icon is the
ship's blue arrowhead over a corner of the giant on an opaque square of sky, at 32 x 32
(icon.png, the window icon) and at 64 x 64 and 128 x 128 (icon-64.png, icon-128.png, for
menus and software centres). Everything comes from fixed seeds and places, so running
this again gives the same pictures.

Usage: tools/make_images.py [output-directory]   (default: data/images beside this script)
Needs python3-pil (Debian's, for the system python3).
"""

import math
import os
import random
import sys

from PIL import Image, ImageDraw, ImageFilter

WIDTH, HEIGHT = 480, 272
SEED = 20020420


def clamp(v):
    return max(0, min(255, int(round(v))))


def starfield(rng):
    """Near-black sky, slightly blue at the top, with a dim blue haze and stars."""
    sky = Image.new("RGB", (WIDTH, HEIGHT))
    px = sky.load()
    for y in range(HEIGHT):
        t = y / (HEIGHT - 1)
        for x in range(WIDTH):
            px[x, y] = (clamp(3 + 2 * t), clamp(5 + 2 * t), clamp(14 - 6 * t))

    # The haze: a few soft blobs, blurred into clouds and added at low strength.
    haze = Image.new("L", (WIDTH, HEIGHT), 0)
    draw = ImageDraw.Draw(haze)
    for _ in range(14):
        cx = rng.uniform(0, WIDTH * 0.7)
        cy = rng.uniform(0, HEIGHT)
        r = rng.uniform(20, 70)
        draw.ellipse((cx - r, cy - r * 0.6, cx + r, cy + r * 0.6), fill=rng.randint(40, 90))
    haze = haze.filter(ImageFilter.GaussianBlur(28))
    hz = haze.load()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            h = hz[x, y] / 255.0
            r, g, b = px[x, y]
            px[x, y] = (r, clamp(g + 2 * h), clamp(b + 14 * h))

    # Stars: many faint ones, a few bright ones with a small cross.
    for _ in range(520):
        x = rng.randrange(WIDTH)
        y = rng.randrange(HEIGHT)
        v = rng.random() ** 3
        level = 40 + 150 * v
        tint = rng.choice(((1.0, 1.0, 1.0), (0.85, 0.9, 1.0), (1.0, 0.92, 0.8)))
        px[x, y] = tuple(clamp(level * c) for c in tint)
        if v > 0.75:
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                xx, yy = x + dx, y + dy
                if 0 <= xx < WIDTH and 0 <= yy < HEIGHT:
                    old = px[xx, yy]
                    px[xx, yy] = tuple(max(o, clamp(level * 0.35 * c)) for o, c in zip(old, tint))
    return sky


# Cloud bands of the giant from south to north: (latitude where the band starts, colour).
BANDS = (
    (-1.00, (70, 52, 38)),
    (-0.62, (104, 78, 52)),
    (-0.45, (76, 50, 36)),
    (-0.28, (118, 92, 64)),
    (-0.12, (88, 60, 42)),
    (0.02, (128, 104, 76)),
    (0.16, (96, 66, 44)),
    (0.30, (116, 88, 60)),
    (0.46, (80, 56, 40)),
    (0.64, (98, 76, 56)),
    (0.82, (66, 50, 40)),
)


def band_colour(lat):
    """Colour of the cloud bands at a latitude (-1..1), blended softly between bands."""
    for i in range(len(BANDS) - 1, -1, -1):
        start, colour = BANDS[i]
        if lat >= start:
            break
    end = BANDS[i + 1][0] if i + 1 < len(BANDS) else 1.0
    nxt = BANDS[i + 1][1] if i + 1 < len(BANDS) else colour
    t = (lat - start) / (end - start)
    t = max(0.0, min(1.0, (t - 0.75) / 0.25))  # hold the band, blend only near its edge
    return tuple(a + (b - a) * t for a, b in zip(colour, nxt))


def gas_giant(img, rng):
    """The planet in the lower right, lit from the upper left, with its red storm."""
    cx, cy, radius = 372.0, 246.0, 150.0
    tilt = math.radians(-14)  # the bands lean a little
    light = (-0.55, -0.45, 0.70)
    norm = math.sqrt(sum(c * c for c in light))
    light = tuple(c / norm for c in light)
    storm_lat, storm_lon = 0.42, -0.30  # where the storm sits on the visible face
    storm_w, storm_h = 0.22, 0.09
    waves = [(rng.uniform(5, 13), rng.uniform(0, math.tau), rng.uniform(0.01, 0.03))
             for _ in range(4)]
    px = img.load()
    for y in range(HEIGHT):
        for x in range(WIDTH):
            dx = (x + 0.5 - cx) / radius
            dy = (y + 0.5 - cy) / radius
            r2 = dx * dx + dy * dy
            if r2 >= 1.0:
                # A thin blue-grey glow of atmosphere just outside the rim.
                d = math.sqrt(r2) - 1.0
                if d < 0.05:
                    glow = (1.0 - d / 0.05) ** 2 * max(0.0, -(dx * light[0] + dy * light[1]) / math.sqrt(r2) + 0.3)
                    r, g, b = px[x, y]
                    px[x, y] = (clamp(r + 30 * glow), clamp(g + 36 * glow), clamp(b + 48 * glow))
                continue
            dz = math.sqrt(1.0 - r2)
            # Turn the point into the planet's own frame (tilted axis).
            ux = dx * math.cos(tilt) - dy * math.sin(tilt)
            uy = dx * math.sin(tilt) + dy * math.cos(tilt)
            lat = -uy  # north is up
            lon = math.atan2(ux, dz)
            wobble = sum(a * math.sin(f * lon + p) for f, p, a in waves)
            colour = band_colour(max(-1.0, min(0.999, lat + wobble)))
            # The storm: an oval of dark red with a lighter core and a pale collar.
            sx = (lon - storm_lon) / storm_w
            sy = (lat - storm_lat) / storm_h
            s2 = sx * sx + sy * sy
            if s2 < 1.6:
                if s2 < 1.0:
                    k = 1.0 - s2
                    storm = (150 + 40 * k, 44 + 10 * k, 30 + 6 * k)
                    t = min(1.0, (1.0 - s2) * 4.0)
                else:
                    storm = (150, 120, 96)  # the collar round it
                    t = (1.6 - s2) / 0.6 * 0.5
                colour = tuple(c + (s - c) * t for c, s in zip(colour, storm))
            # Lighting: a soft terminator and darker limb, kept dim so lines stand out.
            lit = dx * light[0] + dy * light[1] + dz * light[2]
            shade = 0.08 + 0.92 * max(0.0, min(1.0, (lit + 0.15) / 1.15)) ** 1.3
            shade *= 0.45 + 0.55 * dz ** 0.4
            shade *= 0.62
            px[x, y] = tuple(clamp(c * shade) for c in colour)


def make_background(path):
    rng = random.Random(SEED)
    img = starfield(rng)
    gas_giant(img, rng)
    img.save(path, "JPEG", quality=90, optimize=False)


# The icon's sizes: 32 x 32 is the window icon the game loads (and the desktop's smallest);
# the larger ones are for menus and software centres.
ICON_SIZES = (32, 64, 128)


def make_icon(path, size):
    """The ship over a corner of the gas giant, on a square of night sky.

    The square is opaque to its edges, because the game hands the window manager every
    pixel of its icon (no transparency mask); a thin light frame keeps it apart from a
    dark title bar. Drawn in a 32-unit square at eight times the size, then reduced.
    """
    scale = 8
    big = size * scale
    unit = big / 32.0
    img = Image.new("RGB", (big, big))
    px = img.load()
    # The sky: deep blue at the top to near-black at the bottom, as in the background.
    for y in range(big):
        t = y / (big - 1)
        row = (clamp(14 - 10 * t), clamp(22 - 15 * t), clamp(58 - 40 * t))
        for x in range(big):
            px[x, y] = row
    draw = ImageDraw.Draw(img)

    def box(cx, cy, r):
        return (cx * unit - r * unit, cy * unit - r * unit, cx * unit + r * unit, cy * unit + r * unit)

    # The planet: its upper left limb fills the lower right corner, banded and dimly lit,
    # with the red storm on it.
    planet = Image.new("RGB", (big, big))
    pdraw = ImageDraw.Draw(planet)
    pcx, pcy, pr = 33.0, 35.0, 15.0
    for i, (start, colour) in enumerate(BANDS):
        top = pcy - pr * (BANDS[i + 1][0] if i + 1 < len(BANDS) else 1.0)
        bottom = pcy - pr * start
        pdraw.rectangle((0, top * unit, big, bottom * unit + 1),
                        fill=tuple(clamp(c * 0.8) for c in colour))
    sx, sy = 25.0, 28.8  # the storm, an oval wider than tall with a lighter core
    pdraw.ellipse(((sx - 3.0) * unit, (sy - 1.7) * unit, (sx + 3.0) * unit, (sy + 1.7) * unit),
                  fill=(150, 120, 96))
    pdraw.ellipse(((sx - 2.4) * unit, (sy - 1.2) * unit, (sx + 2.4) * unit, (sy + 1.2) * unit),
                  fill=(150, 44, 30))
    pdraw.ellipse(((sx - 1.2) * unit, (sy - 0.6) * unit, (sx + 1.2) * unit, (sy + 0.6) * unit),
                  fill=(184, 56, 38))
    # Lit from the upper left, darker towards the limb, as the background's giant is.
    ppx = planet.load()
    for y in range(int((pcy - pr) * unit), big):
        for x in range(int((pcx - pr) * unit), big):
            dx = (x + 0.5 - pcx * unit) / (pr * unit)
            dy = (y + 0.5 - pcy * unit) / (pr * unit)
            r2 = dx * dx + dy * dy
            if r2 < 1.0:
                dz = math.sqrt(1.0 - r2)
                shade = (0.55 + 0.45 * max(0.0, -0.6 * dx - 0.5 * dy + 0.6 * dz)) * (0.5 + 0.5 * dz ** 0.5)
                ppx[x, y] = tuple(clamp(c * shade * 1.2) for c in ppx[x, y])
    pmask = Image.new("L", (big, big), 0)
    ImageDraw.Draw(pmask).ellipse(box(pcx, pcy, pr), fill=255)
    img.paste(planet, (0, 0), pmask)

    # Stars, at fixed places in the sky around the ship.
    for sx, sy, r, v in ((4.5, 5.0, 0.7, 230), (26.5, 4.0, 0.6, 200), (6.0, 22.5, 0.55, 170),
                         (22.0, 12.5, 0.5, 150), (3.0, 14.0, 0.45, 130), (10.0, 9.5, 0.45, 140)):
        draw.ellipse(box(sx, sy, r), fill=(v, v, clamp(v * 1.1)))

    # The ship as the game draws it: light nose, dark wing tips, a notch at the centre.
    cx, cy = 15.0 * unit, 19.5 * unit

    def at(radius, degrees):
        a = math.radians(90 + degrees)  # the icon points up
        return (cx + radius * 0.8 * unit * math.cos(a), cy - radius * 0.8 * unit * math.sin(a))

    nose, left, notch, right = at(20, 0), at(11, 135), at(2, 0), at(11, 225)

    def mix(p, q, t):
        return (p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t)

    # Fill: two halves shaded from the dark wing tip to the light nose.
    for wing in (left, right):
        steps = 48
        for i in range(steps):
            t0, t1 = i / steps, (i + 1) / steps
            quad = [mix(wing, nose, t0), mix(wing, nose, t1), mix(wing, notch, t1), mix(wing, notch, t0)]
            c = tuple(int(a + (b - a) * (t0 + t1) / 2) for a, b in zip((0, 0, 150), (96, 96, 240)))
            draw.polygon(quad, fill=c)
    outline = [nose, left, notch, right, nose]
    draw.line(outline, fill=(150, 150, 255), width=int(1.4 * unit), joint="curve")

    # The frame: one pixel of the final size, light at the top left, darker at the bottom right.
    edge = scale
    draw.rectangle((0, 0, big - 1, edge - 1), fill=(96, 112, 176))
    draw.rectangle((0, 0, edge - 1, big - 1), fill=(96, 112, 176))
    draw.rectangle((0, big - edge, big - 1, big - 1), fill=(40, 48, 88))
    draw.rectangle((big - edge, 0, big - 1, big - 1), fill=(40, 48, 88))
    img = img.resize((size, size), Image.LANCZOS)
    img.save(path, "PNG", optimize=False)


def icon_name(size):
    """icon.png is the window icon the game loads; the others carry their size."""
    return "icon.png" if size == 32 else "icon-%d.png" % size


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "images")
    os.makedirs(out, exist_ok=True)
    make_background(os.path.join(out, "redspot.jpg"))
    for size in ICON_SIZES:
        make_icon(os.path.join(out, icon_name(size)), size)


if __name__ == "__main__":
    main()

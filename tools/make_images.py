#!/usr/bin/python3
"""Draws the game's two pictures: data/images/redspot.jpg and data/images/icon.png.

The background is a dark space scene (stars, a faint haze and a banded gas giant with a
red storm) of exactly the display's 480 x 272 pixels; every play frame is drawn on it,
so it stays dark enough for the white and grey lines to stand out. The icon is the
ship's blue arrowhead on a transparent square. Both come from fixed seeds, so running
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


def make_icon(path, size=32):
    """The ship as the game draws it: light nose, dark wing tips, a notch at the centre."""
    scale = 8
    big = size * scale
    img = Image.new("RGBA", (big, big), (0, 0, 0, 0))
    draw = ImageDraw.Draw(img)
    unit = big / 31.0  # the ship's 28 units of height plus the outline fill the square
    cx, cy = big / 2.0, 21.4 * unit

    def at(radius, degrees):
        a = math.radians(90 + degrees)  # the icon points up
        return (cx + radius * unit * math.cos(a), cy - radius * unit * math.sin(a))

    nose, left, notch, right = at(20, 0), at(11, 135), at(2, 0), at(11, 225)
    # Fill: two halves shaded from the dark wing tip to the light nose.
    for wing in (left, right):
        steps = 48
        for i in range(steps):
            t0, t1 = i / steps, (i + 1) / steps

            def mix(p, q, t):
                return (p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t)

            quad = [mix(wing, nose, t0), mix(wing, nose, t1), mix(wing, notch, t1), mix(wing, notch, t0)]
            c = tuple(int(a + (b - a) * (t0 + t1) / 2) for a, b in zip((0, 0, 150), (96, 96, 240)))
            draw.polygon(quad, fill=c + (255,))
    outline = [nose, left, notch, right, nose]
    draw.line(outline, fill=(150, 150, 255, 255), width=int(1.6 * scale), joint="curve")
    img = img.resize((size, size), Image.LANCZOS)
    img.save(path, "PNG", optimize=False)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "data", "images")
    os.makedirs(out, exist_ok=True)
    make_background(os.path.join(out, "redspot.jpg"))
    make_icon(os.path.join(out, "icon.png"))


if __name__ == "__main__":
    main()

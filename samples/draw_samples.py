#!/usr/bin/env python3
"""Draws the bundled sample shapes: 16 x 16 grey images, 8-bit BMP files with a grey
palette.

    classes/1carre.bmp ... classes/4croix.bmp   one prototype per class
    shapes/vNN_1carre.bmp ...                   variants: shifted, thicker, thinner,
                                                larger, smaller, a little noise

File names sort in group order: the class folder gives carre, rond, triangle, croix,
and the shape folder gives group v01 (one variant of each class in that order), then
v02, and so on, so that shape i belongs to class i modulo the number of classes.
The noise comes from a fixed seed: running the script again writes the same bytes.

Usage: python3 samples/draw_samples.py [output folder, default: beside this script]
"""

import math
import os
import random
import struct
import sys

SIZE = 16
SUBSAMPLES = 4  # per side: each pixel's ink is the covered share of 4 x 4 points
INK = 20  # grey level of fully covered pixels (a dark grey, not quite black)
PAPER = 255


def segment_distance(px, py, ax, ay, bx, by):
    """Distance from point p to the segment a-b."""
    dx, dy = bx - ax, by - ay
    length2 = dx * dx + dy * dy
    t = 0.0 if length2 == 0 else max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / length2))
    cx, cy = ax + t * dx, ay + t * dy
    return math.hypot(px - cx, py - cy)


def polyline_distance(px, py, points, closed):
    pairs = list(zip(points, points[1:]))
    if closed:
        pairs.append((points[-1], points[0]))
    return min(segment_distance(px, py, a[0], a[1], b[0], b[1]) for a, b in pairs)


# Each shape is a function (x, y, cx, cy, radius) -> distance from the stroke's centre
# line; a point is ink when that distance is at most half the stroke width.
def carre(x, y, cx, cy, r):
    corners = [(cx - r, cy - r), (cx + r, cy - r), (cx + r, cy + r), (cx - r, cy + r)]
    return polyline_distance(x, y, corners, closed=True)


def rond(x, y, cx, cy, r):
    return abs(math.hypot(x - cx, y - cy) - r)


def triangle(x, y, cx, cy, r):
    corners = [(cx, cy - r), (cx + r, cy + r), (cx - r, cy + r)]
    return polyline_distance(x, y, corners, closed=True)


def croix(x, y, cx, cy, r):
    return min(
        segment_distance(x, y, cx - r, cy - r, cx + r, cy + r),
        segment_distance(x, y, cx + r, cy - r, cx - r, cy + r),
    )


CLASSES = [("carre", carre), ("rond", rond), ("triangle", triangle), ("croix", croix)]

# The prototype: centred, radius 5.5, stroke 2 pixels.
PROTOTYPE = dict(dx=0.0, dy=0.0, radius=5.5, stroke=2.0, noise=0)

# The variants of every class, group by group: (shift x, shift y, radius, stroke, noise).
VARIANTS = [
    dict(dx=1.0, dy=0.0, radius=5.5, stroke=2.0, noise=0),
    dict(dx=0.0, dy=1.0, radius=5.5, stroke=2.0, noise=0),
    dict(dx=-1.0, dy=-1.0, radius=5.5, stroke=2.0, noise=0),
    dict(dx=0.0, dy=0.0, radius=5.5, stroke=3.0, noise=0),
    dict(dx=0.0, dy=0.0, radius=5.5, stroke=1.2, noise=0),
    dict(dx=0.0, dy=0.0, radius=6.5, stroke=2.0, noise=0),
    dict(dx=0.0, dy=0.0, radius=4.5, stroke=2.0, noise=0),
    dict(dx=0.0, dy=0.0, radius=5.5, stroke=2.0, noise=24),
    dict(dx=0.5, dy=-0.5, radius=5.0, stroke=2.5, noise=16),
]


def draw(shape, dx, dy, radius, stroke, noise, rng):
    """Grey levels of one image, row-major from the top row."""
    centre = (SIZE - 1) / 2
    cx, cy = centre + dx, centre + dy
    pixels = []
    for row in range(SIZE):
        for column in range(SIZE):
            covered = 0
            for sy in range(SUBSAMPLES):
                for sx in range(SUBSAMPLES):
                    x = column - 0.5 + (sx + 0.5) / SUBSAMPLES
                    y = row - 0.5 + (sy + 0.5) / SUBSAMPLES
                    if shape(x, y, cx, cy, radius) <= stroke / 2:
                        covered += 1
            share = covered / (SUBSAMPLES * SUBSAMPLES)
            level = round(PAPER - share * (PAPER - INK))
            if noise:
                level += rng.randint(-noise, noise)
            pixels.append(max(0, min(255, level)))
    return pixels


def grey_bmp(width, height, pixels):
    """An 8-bit BMP with a 256-entry grey palette, rows stored bottom-up."""
    stride = (width + 3) & ~3
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    offset = 14 + 40 + len(palette)
    image = bytearray()
    for row in reversed(range(height)):
        line = bytes(pixels[row * width:(row + 1) * width])
        image += line + bytes(stride - width)
    file_header = b"BM" + struct.pack("<IHHI", offset + len(image), 0, 0, offset)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(image),
                              2835, 2835, 256, 0)
    return file_header + info_header + palette + bytes(image)


def write(path, pixels):
    with open(path, "wb") as out:
        out.write(grey_bmp(SIZE, SIZE, pixels))


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    classes_dir = os.path.join(root, "classes")
    shapes_dir = os.path.join(root, "shapes")
    os.makedirs(classes_dir, exist_ok=True)
    os.makedirs(shapes_dir, exist_ok=True)
    rng = random.Random(20240611)
    for number, (name, shape) in enumerate(CLASSES, start=1):
        write(os.path.join(classes_dir, f"{number}{name}.bmp"), draw(shape, rng=rng, **PROTOTYPE))
    for group, variant in enumerate(VARIANTS, start=1):
        for number, (name, shape) in enumerate(CLASSES, start=1):
            path = os.path.join(shapes_dir, f"v{group:02d}_{number}{name}.bmp")
            write(path, draw(shape, rng=rng, **variant))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Draws the application icon, formes.svg and a 64 x 64 formes.png, from one model.

The icon is the program's own preview: a ring drawn in 8 x 8 grey cells inside a
framed square, on a rounded blue tile. Only the standard library is used, so the
PNG can be redrawn anywhere: python3 resources/draw_icon.py
"""
import math
import os
import struct
import zlib

SIZE = 64
TILE = (6, 6, 58, 58)          # left, top, right, bottom
TILE_RADIUS = 10
TILE_COLOUR = (38, 70, 112)
FRAME = (13, 13, 51, 51)       # the preview's white square with its black outline
CELL = 4.5                     # 8 cells of 4.5 px fill the inner 36 px of the frame
GRID_LEFT = 14.0
GRID_TOP = 14.0
WINNER_BAR = (13, 53.5, 51, 55.5)
WINNER_COLOUR = (220, 40, 40)


def ring_grey(col, row):
    """Grey level 0..255 of one cell: dark on a ring of radius 2.6 cells."""
    dx = col + 0.5 - 4.0
    dy = row + 0.5 - 4.0
    distance = abs(math.hypot(dx, dy) - 2.6)
    darkness = max(0.0, 1.0 - distance / 1.3)
    return int(round(255 * (1.0 - darkness)))


def shapes():
    """Everything drawn, back to front: (kind, geometry, colour)."""
    items = [("round", TILE, TILE_COLOUR), ("rect", FRAME, (0, 0, 0))]
    inner = (FRAME[0] + 1, FRAME[1] + 1, FRAME[2] - 1, FRAME[3] - 1)
    items.append(("rect", inner, (255, 255, 255)))
    for row in range(8):
        for col in range(8):
            grey = ring_grey(col, row)
            if grey < 255:
                left = GRID_LEFT + col * CELL
                top = GRID_TOP + row * CELL
                items.append(("rect", (left, top, left + CELL, top + CELL), (grey, grey, grey)))
    items.append(("rect", WINNER_BAR, WINNER_COLOUR))
    return items


def inside(kind, box, x, y):
    left, top, right, bottom = box
    if not (left <= x < right and top <= y < bottom):
        return False
    if kind == "rect":
        return True
    r = TILE_RADIUS
    cx = min(max(x, left + r), right - r)
    cy = min(max(y, top + r), bottom - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def render_png(path):
    samples = 4  # per axis, for smooth edges
    items = shapes()
    rows = []
    for py in range(SIZE):
        row = bytearray([0])  # filter type: none
        for px in range(SIZE):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    x = px + (sx + 0.5) / samples
                    y = py + (sy + 0.5) / samples
                    colour = None
                    for kind, box, c in items:
                        if inside(kind, box, x, y):
                            colour = c
                    if colour is not None:
                        acc[0] += colour[0]
                        acc[1] += colour[1]
                        acc[2] += colour[2]
                        acc[3] += 1
            n = samples * samples
            covered = acc[3]
            if covered:
                row += bytes([int(round(acc[0] / covered)), int(round(acc[1] / covered)),
                              int(round(acc[2] / covered)), int(round(255 * covered / n))])
            else:
                row += bytes([0, 0, 0, 0])
        rows.append(bytes(row))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)  # 8-bit RGBA
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as out:
        out.write(png)


def render_svg(path):
    def number(v):
        return ("%.2f" % v).rstrip("0").rstrip(".")

    lines = ['<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">'
             % (SIZE, SIZE, SIZE, SIZE)]
    for kind, (left, top, right, bottom), (r, g, b) in shapes():
        radius = ' rx="%d"' % TILE_RADIUS if kind == "round" else ""
        lines.append('  <rect x="%s" y="%s" width="%s" height="%s"%s fill="#%02x%02x%02x"/>'
                     % (number(left), number(top), number(right - left), number(bottom - top),
                        radius, r, g, b))
    lines.append("</svg>")
    with open(path, "w") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    render_svg(os.path.join(here, "formes.svg"))
    render_png(os.path.join(here, "formes.png"))

#!/usr/bin/env python3
"""Writes the rock images used by the golden run into tests/golden/gfx/.

They are small 8-bit PCX files made only for this test (palette index 0 is
transparent), so the golden run does not change when the game's artwork does.
Shapes are deliberately lopsided so that mirrored cells collide differently.
Run it again only to change the test images; the output is committed.
"""
import math
import os
import struct
import sys

SIZE = 32


def rock(level):
    """A blob that grows with the rock's level, with a notch on its right."""
    radius = 6 + 2 * level
    cx, cy = 14.5, 16.5
    rows = []
    for v in range(SIZE):
        row = []
        for u in range(SIZE):
            inside = math.hypot(u - cx, v - cy) <= radius
            notch = u > cx + 2 and abs(v - cy) < level
            row.append(2 + level if inside and not notch else 0)
        rows.append(row)
    return rows


def rubble():
    """Scattered pebbles."""
    return [[1 if (u * 7 + v * 13) % 5 == 0 and math.hypot(u - 15.5, v - 15.5) < 14 else 0
             for u in range(SIZE)] for v in range(SIZE)]


def solid():
    """The whole cell but its four corners and a bite on the left."""
    rows = []
    for v in range(SIZE):
        row = []
        for u in range(SIZE):
            corner = min(u, SIZE - 1 - u) + min(v, SIZE - 1 - v) < 3
            bite = u < 4 and 12 <= v < 20
            row.append(0 if corner or bite else 8)
        rows.append(row)
    return rows


def pcx(pixels):
    w, h = len(pixels[0]), len(pixels)
    header = struct.pack('<BBBBHHHHHH48sBBHHHH54s', 10, 5, 1, 8, 0, 0, w - 1, h - 1, 72, 72,
                         bytes(48), 0, 1, w, 1, 0, 0, bytes(54))
    data = bytearray()
    for row in pixels:
        i = 0
        while i < w:
            run = 1
            while i + run < w and row[i + run] == row[i] and run < 63:
                run += 1
            if run > 1 or row[i] >= 0xC0:
                data += bytes([0xC0 | run, row[i]])
            else:
                data.append(row[i])
            i += run
    palette = bytearray(768)
    for i in range(1, 256):
        palette[3 * i:3 * i + 3] = bytes([(i * 40) % 256, (i * 90) % 256, (i * 150) % 256])
    return header + bytes(data) + bytes([12]) + bytes(palette)


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'gfx')
    os.makedirs(out, exist_ok=True)
    images = {'ROCK0.PCX': rubble(), 'ROCKSOLID.PCX': solid()}
    for level in range(1, 6):
        images['ROCK%d.PCX' % level] = rock(level)
    for name, pixels in images.items():
        with open(os.path.join(out, name), 'wb') as f:
            f.write(pcx(pixels))
    return 0


if __name__ == '__main__':
    sys.exit(main())

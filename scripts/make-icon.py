#!/usr/bin/python3
"""Draws the program's icon and writes it as app/voxtrel.ico (16, 32 and 48 pixels, 32-bit).

The picture: a blue tile with lines of include text, each opened by an amber data directive.
Run it again after changing the drawing; the .ico it writes is kept in the repository.
"""
import os
import struct
import sys

TILE = (0x2B, 0x4C, 0x7E)
DIRECTIVE = (0xF2, 0xA9, 0x3B)
VALUES = (0xE8, 0xF0, 0xFF)
SUPERSAMPLE = 4


def rounded_square(x, y, size, radius):
    """True when (x, y) in unit coordinates lies in the rounded square [0, 1]^2."""
    cx = min(max(x, radius), 1 - radius)
    cy = min(max(y, radius), 1 - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius ** 2


# Lines of text as (top, height, directive end, values end) in unit coordinates.
LINES = [
    (0.20, 0.12, 0.30, 0.80),
    (0.44, 0.12, 0.30, 0.66),
    (0.68, 0.12, 0.30, 0.74),
]


def colour_at(x, y):
    """The colour with alpha at a point of the unit square."""
    if not rounded_square(x, y, 1.0, 0.18):
        return (0, 0, 0, 0)
    for top, height, directive_end, values_end in LINES:
        if top <= y < top + height:
            if 0.14 <= x < directive_end - 0.04:
                return DIRECTIVE + (255,)
            if directive_end <= x < values_end:
                return VALUES + (255,)
    return TILE + (255,)


def render(size):
    """Rows of (b, g, r, a) pixels, top row first, smoothed by supersampling."""
    rows = []
    n = size * SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            total = [0, 0, 0, 0]
            for sy in range(SUPERSAMPLE):
                for sx in range(SUPERSAMPLE):
                    r, g, b, a = colour_at((px * SUPERSAMPLE + sx + 0.5) / n,
                                           (py * SUPERSAMPLE + sy + 0.5) / n)
                    total[0] += r * a
                    total[1] += g * a
                    total[2] += b * a
                    total[3] += a
            alpha = total[3] // (SUPERSAMPLE * SUPERSAMPLE)
            if total[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append((total[2] // total[3], total[1] // total[3], total[0] // total[3], alpha))
        rows.append(row)
    return rows


def icon_image(size):
    """One image of the .ico: a BITMAPINFOHEADER, bottom-up BGRA pixels and an empty AND mask."""
    rows = render(size)
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b''.join(bytes(channel for pixel in row for channel in pixel) for row in reversed(rows))
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + bytes(mask_row * size)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), '..', 'app', 'voxtrel.ico')
    sizes = [16, 32, 48]
    images = [icon_image(size) for size in sizes]
    data = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        data += struct.pack('<BBBBHHII', size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    with open(out, 'wb') as f:
        f.write(data + b''.join(images))


if __name__ == '__main__':
    main()

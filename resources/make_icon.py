#!/usr/bin/env python3
"""Renders the icon "MAIN_ICON" of both Windows programs into resources/quorrals.ico.

The picture is the whole Mandelbrot set as the explorer colours it: quorrals-render draws it four
times larger than the icon, every 4 x 4 block is averaged into one pixel, and the colours are
reduced to a 256-colour palette by median cut. The result is one 32 x 32 image of 256 colours.

    resources/make_icon.py [path/to/quorrals-render]    (default: build/native/bin/quorrals-render)
"""

import os
import struct
import subprocess
import sys
import tempfile

SIZE = 32
SUPERSAMPLE = 4
VIEW = "-2.1,0.9,-1.5,1.5"  # a square around the whole set
DETAIL = 200
PALETTE_SIZE = 256

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def render(renderer):
    """The picture as rows of (red, green, blue), top row first."""
    side = SIZE * SUPERSAMPLE
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "icon.bmp")
        subprocess.run([renderer, f"--view={VIEW}", f"--size={side}x{side}",
                        f"--detail={DETAIL}", "-o", path], check=True, stdout=subprocess.DEVNULL)
        with open(path, "rb") as f:
            data = f.read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    bits, = struct.unpack_from("<H", data, 28)
    if (width, height, bits) != (side, side, 32):
        sys.exit(f"make_icon: unexpected picture {width}x{height}, {bits} bits")
    rows = []
    for row in range(side):  # the file holds the bottom row first
        start = offset + (side - 1 - row) * side * 4
        rows.append([(data[start + 4 * k + 2], data[start + 4 * k + 1], data[start + 4 * k])
                     for k in range(side)])
    return rows


def downsample(rows):
    """The average colour of each SUPERSAMPLE x SUPERSAMPLE block, rounded."""
    area = SUPERSAMPLE * SUPERSAMPLE
    result = []
    for y in range(SIZE):
        line = []
        for x in range(SIZE):
            block = [rows[y * SUPERSAMPLE + j][x * SUPERSAMPLE + i]
                     for j in range(SUPERSAMPLE) for i in range(SUPERSAMPLE)]
            line.append(tuple((sum(p[c] for p in block) + area // 2) // area for c in range(3)))
        result.append(line)
    return result


def median_cut(colours, count):
    """At most count representative colours: the widest box is split at its median until done."""
    boxes = [sorted(set(colours))]
    while len(boxes) < count:
        spans = [(max(max(p[c] for p in b) - min(p[c] for p in b) for c in range(3)), i)
                 for i, b in enumerate(boxes) if len(b) > 1]
        if not spans:
            break
        _, widest = max(spans)
        box = boxes.pop(widest)
        channel = max(range(3), key=lambda c: max(p[c] for p in box) - min(p[c] for p in box))
        box.sort(key=lambda p: p[channel])
        half = len(box) // 2
        boxes += [box[:half], box[half:]]
    return [tuple(sum(p[c] for p in b) // len(b) for c in range(3)) for b in boxes]


def nearest(palette, colour):
    return min(range(len(palette)),
               key=lambda i: sum((palette[i][c] - colour[c]) ** 2 for c in range(3)))


def icon_file(pixels):
    palette = median_cut([p for line in pixels for p in line], PALETTE_SIZE)
    palette += [(0, 0, 0)] * (PALETTE_SIZE - len(palette))
    indices = {p: nearest(palette, p) for line in pixels for p in line}
    colour_table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    # Bottom row first; 32 one-byte pixels and 32 mask bits are whole 4-byte rows already.
    xor_mask = b"".join(bytes(indices[p] for p in line) for line in reversed(pixels))
    and_mask = bytes(SIZE * SIZE // 8)  # every pixel opaque
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 8, 0,
                         len(xor_mask) + len(and_mask), 0, 0, 0, 0)
    image = header + colour_table + xor_mask + and_mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 8, len(image), 6 + 16)
    return directory + entry + image


def main():
    renderer = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "native", "bin",
                                                                    "quorrals-render")
    data = icon_file(downsample(render(renderer)))
    with open(os.path.join(HERE, "quorrals.ico"), "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()

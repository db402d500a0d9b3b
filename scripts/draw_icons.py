#!/usr/bin/env python3
"""Draws Quorvel's two icons (setup: a parcel with a down arrow; Uninstall: a parcel with a
red cross) as icons of 16x16 and 32x32 pixels, and writes them as .ico files: Uninstall's in
the 256-colour format (8 bits a pixel) that its resources ask for, setup's in the 16-colour
format (4 bits a pixel), which holds the same eight colours in half the pixel bytes and so
saves 640 bytes of the stub. Run it by hand after changing the drawing; the .ico files are
committed."""
import struct
import sys

TRANSPARENT, OUTLINE, BOX, BOX_DARK, TAPE, ARROW, ARROW_DARK, CROSS = range(8)
COLOURS = [(0, 0, 0), (40, 40, 40), (214, 170, 105), (160, 118, 60),
           (240, 225, 190), (30, 160, 60), (15, 100, 35), (210, 30, 30)]


def draw(size, mark):
    s = size / 32.0
    px = [[TRANSPARENT] * size for _ in range(size)]

    def rect(x0, y0, x1, y1, c):
        for y in range(int(y0 * s), max(int(y1 * s), int(y0 * s) + 1)):
            for x in range(int(x0 * s), max(int(x1 * s), int(x0 * s) + 1)):
                if 0 <= x < size and 0 <= y < size:
                    px[y][x] = c

    # the parcel
    rect(3, 12, 29, 30, OUTLINE)
    rect(4, 13, 28, 29, BOX)
    rect(4, 13, 28, 15, BOX_DARK)
    rect(14, 13, 18, 29, TAPE)
    if mark == 'arrow':
        rect(12, 1, 20, 12, ARROW_DARK)
        rect(13, 1, 19, 12, ARROW)
        for i in range(7):  # the head, narrowing downwards
            rect(9 + i, 11 + i, 23 - i, 12 + i, ARROW if i < 6 else ARROW_DARK)
    else:
        for i in range(12):
            rect(10 + i, 2 + i, 13 + i, 4 + i, CROSS)
            rect(19 - i, 2 + i, 22 - i, 4 + i, CROSS)
    return px


def image(size, mark, bits):
    px = draw(size, mark)
    # Only the colours drawn are in the table (biClrUsed), which keeps each icon small
    # inside programs of a few KB.
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bits, 0, 0, 0, 0, len(COLOURS), 0)
    palette = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in COLOURS)
    if bits == 8:
        xor = b''.join(bytes(px[y]) for y in reversed(range(size)))
    else:  # two pixels a byte, the left one in the high half (rows stay whole dwords)
        xor = b''.join(bytes(px[y][x] << 4 | px[y][x + 1] for x in range(0, size, 2))
                       for y in reversed(range(size)))
    and_row = (size + 31) // 32 * 4
    mask = b''
    for y in reversed(range(size)):
        bits = 0
        for x in range(size):
            bits = bits << 1 | (px[y][x] == TRANSPARENT)
        mask += bits.to_bytes(size // 8, 'big') + b'\0' * (and_row - size // 8)
    return header + palette + xor + mask


def icon(mark, bits):
    images = [image(16, mark, bits), image(32, mark, bits)]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, data in zip((16, 32), images):
        colours = 1 << bits if bits < 8 else 0  # the entry's colour count: 0 means 256 or more
        out += struct.pack('<BBBBHHII', size, size, colours, 0, 1, bits, len(data), offset)
        offset += len(data)
    return out + b''.join(images)


if __name__ == '__main__':
    root = sys.argv[1] if len(sys.argv) > 1 else '.'
    open(root + '/setup/resources/setup.ico', 'wb').write(icon('arrow', 4))
    open(root + '/uninstall/uninstall.ico', 'wb').write(icon('cross', 8))

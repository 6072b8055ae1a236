#!/usr/bin/env python3
"""The page's install icons, drawn from the game's 32 x 32 window icon: each of its pixels
becomes a square block of whole pixels, so the picture stays as crisp as the game's own.

    icons.py ICON.png OUT.png SIZE

Reads an 8-bit RGB or RGBA PNG that is not interlaced (the game's icon is one) and writes
an RGB PNG of SIZE x SIZE; SIZE must be a whole multiple of the icon's size. Uses only
Python's standard library, which emscripten itself needs.
"""
import struct
import sys
import zlib


def chunks(data):
    at = 8
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        yield kind, data[at + 8:at + 8 + length]
        at += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    data = open(path, 'rb').read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        sys.exit(f'{path}: not a PNG')
    header = None
    packed = b''
    for kind, body in chunks(data):
        if kind == b'IHDR':
            header = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            packed += body
    width, height, depth, colour, _, _, interlace = header
    if depth != 8 or colour not in (2, 6) or interlace:
        sys.exit(f'{path}: only 8-bit RGB or RGBA PNGs without interlacing are read')
    step = 3 if colour == 2 else 4
    raw = zlib.decompress(packed)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            line[x] = (line[x] + (0, left, up, (left + up) // 2, paeth(left, up, corner))[kind]) & 0xFF
        rows.append([tuple(line[x:x + 3]) for x in range(0, stride, step)])
        previous = line
    return width, height, rows


def write_png(path, size, rows):
    raw = b''.join(b'\x00' + bytes(channel for pixel in row for channel in pixel) for row in rows)

    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body))

    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', size, size, 8, 2, 0, 0, 0)))
        out.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        out.write(chunk(b'IEND', b''))


def main():
    if len(sys.argv) != 4:
        sys.exit('usage: icons.py ICON.png OUT.png SIZE')
    source, target, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
    width, height, rows = read_png(source)
    if width != height or size % width:
        sys.exit(f'{source}: {width} x {height} does not scale to {size} x {size} in whole pixels')
    factor = size // width
    scaled = [[pixel for pixel in row for _ in range(factor)] for row in rows for _ in range(factor)]
    write_png(target, size, scaled)


if __name__ == '__main__':
    main()

#!/usr/bin/python3
"""Prints fields of a saved-game file, one "name value" per line, for the end-to-end test:
size, pending, lives, level, score, bullet0 (its timer) and shapes (the outline vertices
of the live asteroids, which tell one game from another)."""
import struct
import sys

data = open(sys.argv[1], "rb").read()
print("size", len(data))
if len(data) == 2766:
    print("pending", data[33])
    print("lives", data[34])
    print("level", data[35])
    print("score", struct.unpack_from("<i", data, 38)[0])
    print("bullet0", struct.unpack_from("<i", data, 66)[0])
    shapes = []
    for slot in range(20):
        record = struct.unpack_from("<20i", data, 166 + 80 * slot)
        if record[0] == 1:
            shapes.append(",".join(str(v) for v in record[8:]))
    print("shapes", "/".join(shapes))

#!/usr/bin/python3
"""Prints which SDL 1.2 a running program uses: "sdl12-compat" (SDL_Linked_Version 1.2.50
or later) or "classic". Asks the very libSDL file mapped into that process, so that
LD_LIBRARY_PATH or a RUNPATH cannot make the answer differ from what the game loaded.
Usage: sdl_provider.py PID"""
import ctypes
import sys


class Version(ctypes.Structure):
    _fields_ = [("major", ctypes.c_uint8), ("minor", ctypes.c_uint8), ("patch", ctypes.c_uint8)]


def mapped_sdl(pid):
    with open(f"/proc/{pid}/maps") as maps:
        for line in maps:
            fields = line.split()
            if len(fields) >= 6 and "/libSDL-1.2.so" in fields[5]:
                return fields[5]
    return None


path = mapped_sdl(sys.argv[1])
if path is None:
    sys.exit(f"no libSDL-1.2 in process {sys.argv[1]}")
sdl = ctypes.CDLL(path)
sdl.SDL_Linked_Version.restype = ctypes.POINTER(Version)
v = sdl.SDL_Linked_Version().contents
print("sdl12-compat" if (v.major, v.minor, v.patch) >= (1, 2, 50) else "classic")

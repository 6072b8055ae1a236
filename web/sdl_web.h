// Included ahead of every source file of the web build. The browser's SDL marks every
// surface as one to lock, since its own live in canvases; the game's 5-6-5 surfaces are
// plain memory (platform/platform_web.cpp), and as on the desktop only hardware or
// RLE surfaces need the lock.
#pragma once

#include <SDL.h>

#undef SDL_MUSTLOCK
#define SDL_MUSTLOCK(S) ((((S)->flags) & (SDL_HWSURFACE | SDL_RLEACCEL)) != 0)

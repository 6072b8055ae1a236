// Test support: a 480x272 drawing surface that is a view into a larger buffer, with guard
// bands of a known byte pattern on every side. Set as render::screen, any pixel written
// outside the visible area changes a guard byte and is found by first_changed_guard().
// Used by the soak test and the line fuzz target; allocates only when made.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <string>
#include <vector>

struct guarded_surface {
    std::vector<unsigned char> buffer;  // the whole area, guards included
    std::vector<unsigned char> pattern; // guard bytes only, as long as the longest guard stretch
    SDL_Surface *view = nullptr;        // 480x272 over the middle of buffer; not owning it
    int bytes_per_pixel = 0;
    int margin = 0;                     // guard pixels on each side
    int pitch = 0;                      // bytes per buffer row
};

constexpr unsigned char guard_byte = 0xa5;

// Builds the buffer and the view for 8, 16, 24 or 32 bits per pixel; false if SDL refuses.
bool make_guarded_surface(guarded_surface &surface, int bits_per_pixel, int margin);
void free_guarded_surface(guarded_surface &surface);
// Offset into buffer of the first guard byte that no longer holds guard_byte, or -1.
long first_changed_guard(const guarded_surface &surface);
// "row R, column C" of a buffer offset, counted in pixels of the visible area (so a
// guard byte left of the view has a negative column), for failure messages.
std::string describe_offset(const guarded_surface &surface, long offset);

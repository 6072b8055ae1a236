// Test support: a real 480x272 16-bit display surface on SDL's dummy video driver, set as
// render::screen, with helpers to read pixels back as colours.
#pragma once

#include "render/line.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Reads the pixel at (x, y) of render::screen as SDL stores it.
    Uint32 pixel(int x, int y) const;
    // The value SDL_MapRGB gives for this colour on the screen's format.
    Uint32 mapped(int r, int g, int b) const;
    // Fills the whole screen with one colour.
    void fill(int r, int g, int b);
};

// Sets the dummy display's mode again, full screen or not, as the start-up code does where
// SDL cannot switch the open display itself (the classic SDL 1.2's dummy driver cannot).
// For render::set_display_hooks.
bool set_display_mode_again(int want_fullscreen);

// A surface of any depth for tests that draw elsewhere than the display; caller frees it.
SDL_Surface *make_surface(int bits_per_pixel);
// Reads a pixel of any 1..4-byte surface.
Uint32 read_pixel(SDL_Surface *surface, int x, int y);
// Every pixel of the surface, row by row.
std::vector<Uint32> pixels_of(SDL_Surface *surface);

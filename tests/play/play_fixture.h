// Test support for play: a fresh game on the dummy display over a plain dark background,
// its field emptied but for one parked asteroid out of the way (so the level does not
// advance), with helpers to place asteroids, push input and run frames.
#pragma once

#include "play/world.h"
#include "support/screen_fixture.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

class PlayTest : public ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    static constexpr int keeper_slot = play::max_asteroids - 1;
    static constexpr int keeper_x = 40;   // bottom left, far from the ship and the centre
    static constexpr int keeper_y = 250;

    // Frees every pool slot and parks the keeper asteroid (size 1, still, no spin).
    static void empty_field();
    static void remove_keeper();
    // A still, non-spinning asteroid with a fixed outline, written straight into a slot.
    static play::asteroid_type &place(int slot, int x, int y, int size, int xm = 0, int ym = 0);
    // The ship at a whole-pixel position.
    static void ship_at(int px, int py);

    static void push_key(Uint8 type, SDLKey key);
    static void push_button(Uint8 type, Uint8 button);
    static void push_axis(Uint8 axis, Sint16 value);
    static void push_key_with(SDLKey key, SDLMod mod);  // a press with modifiers held
    static void push_active(Uint8 gain, Uint8 state);   // the window gained or lost state
    static void push_quit();
    static void frames(int n);

    // Pixels of the screen that differ from the background within a rectangle.
    int drawn_in(int x0, int y0, int x1, int y1) const;
    Uint32 background() const { return mapped(bg_r, bg_g, bg_b); }

    static constexpr int bg_r = 0, bg_g = 0, bg_b = 48;
};

// Bullets in flight (timer above 0).
int flying_bullets();

// Every byte of the world (ship, game, message and pools); not the loop values.
std::vector<unsigned char> world_bytes();

// The screen's pixels folded into one number (FNV-1a).
uint64_t screen_hash();

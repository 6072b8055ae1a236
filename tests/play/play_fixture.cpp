/*
 * Builds the fixed world the play tests start from and gives them the means to drive and measure
 * it. SetUp makes a plain background, seeds the generator, begins a game and then clears its
 * pools. Tests place objects straight into the global world state and queue SDL events, which take
 * effect once frames() runs the game. The free functions at the end reduce the world and the
 * screen to values that two runs can compare.
 */
#include "play_fixture.h"

#include "play/game.h"
#include "play/pause.h"
#include "play/window.h"
#include "render/target.h"
#include "support/events.h"

#include <cstdlib>
#include <cstring>

void PlayTest::SetUp()
{
    ScreenTest::SetUp();
    const SDL_PixelFormat *f = render::screen->format;
    render::set_background(SDL_CreateRGBSurface(SDL_SWSURFACE, render::screen_width,
                                                render::screen_height, f->BitsPerPixel,
                                                f->Rmask, f->Gmask, f->Bmask, 0));
    ASSERT_NE(render::bkgd, nullptr);
    SDL_FillRect(render::bkgd, nullptr, SDL_MapRGB(render::bkgd->format, bg_r, bg_g, bg_b));
    fill(bg_r, bg_g, bg_b);
    render::fullscreen = 0;
    play::minimised = 0;
    // Seeded before begin_game, so that whatever it draws from rand() is the same in each test.
    srand(1);
    play::game_pending = 0;
    play::high = 0;
    play::begin_game();
    empty_field();
    play::text_zoom = 0;
}

void PlayTest::TearDown()
{
    play::release_frame();
    play::minimised = 0;
    SDL_FreeSurface(render::bkgd);
    render::set_background(nullptr);
    ScreenTest::TearDown();
}

void PlayTest::empty_field()
{
    for (auto &b : play::bullets)
        b = play::bullet_type{};
    for (auto &a : play::asteroids)
        a = play::asteroid_type{};
    for (auto &b : play::bits)
        b = play::bit_type{};
    // Has to follow the clearing loop above, which would wipe the keeper too.
    place(keeper_slot, keeper_x, keeper_y, 1);
}

void PlayTest::remove_keeper()
{
    play::asteroids[keeper_slot].alive = 0;
}

play::asteroid_type &PlayTest::place(int slot, int x, int y, int size, int xm, int ym)
{
    play::asteroid_type &a = play::asteroids[slot];
    // Resets the whole slot first, so fields not set below are zero and nothing of an earlier
    // asteroid remains.
    a = play::asteroid_type{};
    a.alive = 1;
    a.size = size;
    a.x = x;
    a.y = y;
    a.xm = xm;
    a.ym = ym;
    // The outline comes from k alone and takes nothing from rand(): k = 0, 1, 2, 3 give {0, 20},
    // {1, 80}, {2, 140}, {0, 200}.
    for (int k = 0; k < render::asteroid_vertices; ++k)
        a.shape[k] = render::shape_type{k % 3, 60 * k + 20};
    return a;
}

void PlayTest::ship_at(int px, int py)
{
    play::x = px * play::subpixels;
    play::y = py * play::subpixels;
}

void PlayTest::push_key(Uint8 type, SDLKey key)
{
    // A failed ASSERT leaves only this helper; the calling test is marked failed but runs on.
    ASSERT_TRUE(push_event(key_event(key, type))) << SDL_GetError();
}

void PlayTest::push_button(Uint8 type, Uint8 button)
{
    ASSERT_TRUE(push_event(joy_button_event(button, type))) << SDL_GetError();
}

void PlayTest::push_axis(Uint8 axis, Sint16 value)
{
    ASSERT_TRUE(push_event(joy_axis_event(axis, value))) << SDL_GetError();
}

void PlayTest::push_key_with(SDLKey key, SDLMod mod)
{
    SDL_Event event = key_event(key, SDL_KEYDOWN);
    event.key.keysym.mod = mod;
    ASSERT_TRUE(push_event(event)) << SDL_GetError();
}

void PlayTest::push_active(Uint8 gain, Uint8 state)
{
    ASSERT_TRUE(push_event(active_event(gain, state))) << SDL_GetError();
}

void PlayTest::push_quit()
{
    ASSERT_TRUE(push_event(quit_event())) << SDL_GetError();
}

void PlayTest::frames(int n)
{
    for (int i = 0; i < n; ++i)
        play::game_frame();
}

int PlayTest::drawn_in(int x0, int y0, int x1, int y1) const
{
    // Both corners count: 195..210 by 95..105 examines 16 * 11 = 176 pixels.
    int n = 0;
    for (int py = y0; py <= y1; ++py)
        for (int px = x0; px <= x1; ++px)
            n += pixel(px, py) != background();
    return n;
}

namespace {

template <typename T>
void append(std::vector<unsigned char> &out, const T &value)
{
    // Copies the object's own memory, so T must hold its data directly; a pointer inside would add
    // an address, which can differ between equal worlds.
    const auto *p = reinterpret_cast<const unsigned char *>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

}  // namespace

int flying_bullets()
{
    int n = 0;
    for (const auto &b : play::bullets)
        n += b.timer > 0;
    return n;
}

std::vector<unsigned char> world_bytes()
{
    using namespace play;
    std::vector<unsigned char> out;
    // The replay tests fold these bytes into a fixed number, so adding, dropping or reordering a
    // value changes it.
    for (int32_t v : {x, y, xm, ym, angle, player_alive, player_die_timer, score, high, level,
                      lives, game_pending, text_zoom})
        append(out, v);
    append(out, zoom_str);
    append(out, bullets);
    append(out, asteroids);
    append(out, bits);
    return out;
}

uint64_t screen_hash()
{
    const SDL_Surface *s = render::screen;
    const auto *p = static_cast<const unsigned char *>(s->pixels);
    uint64_t h = 1469598103934665603u;
    // Runs over pitch * h bytes, so any padding at the row ends is hashed too; the product wraps
    // modulo 2^64.
    for (int i = 0; i < s->pitch * s->h; ++i)
        h = (h ^ p[i]) * 1099511628211u;
    return h;
}

// Test support for the title screen: a dummy display plus the shared game globals the
// title reads, put back after every test, and helpers that queue input events.
#pragma once

#include "support/events.h"
#include "support/screen_fixture.h"

#include "play/window.h"
#include "play/world.h"
#include "render/target.h"
#include "title/title.h"

#include <SDL.h>

class TitleTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        saved_score = play::score;
        saved_high = play::high;
        saved_pending = play::game_pending;
        play::score = 0;
        play::high = 0;
        play::game_pending = 0;
        play::minimised = 0;
        render::fullscreen = 0;
        drain_events();
    }

    void TearDown() override
    {
        play::score = saved_score;
        play::high = saved_high;
        play::game_pending = saved_pending;
        play::minimised = 0;
        render::fullscreen = 0;
        ScreenTest::TearDown();
    }

    // A call whose letters all stand on their slots and whose outline rests well away
    // from every text, so that each drawn thing can be looked at alone.
    static void settled_start()
    {
        title::begin_title();
        for (int i = 0; i < title::logo_length; ++i)
            title::letters[i] = {title::slot_x(i), title::logo_y, 0, 0};
        title::letters_home = title::logo_length;
        title::outline = {60, 200, 0, 0, 0, title::zoom_start};
    }

    // A call still in the fly-in: every letter 20 pixels right of its slot and at rest,
    // so it needs several frames to be caught; the outline as in settled_start().
    static void flying_start()
    {
        title::begin_title();
        for (int i = 0; i < title::logo_length; ++i)
            title::letters[i] = {title::slot_x(i) + 20, title::logo_y, 0, 0};
        title::letters_home = 0;
        title::outline = {60, 200, 0, 0, 0, title::zoom_start};
    }

    static void drain_events()
    {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }

    static void push_key(SDLKey key, Uint8 type = SDL_KEYDOWN, SDLMod mod = KMOD_NONE)
    {
        SDL_Event event = key_event(key, type);
        event.key.keysym.mod = mod;
        ASSERT_TRUE(push_event(event)) << SDL_GetError();
    }

    static void push_click(int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                           Uint8 type = SDL_MOUSEBUTTONDOWN)
    {
        ASSERT_TRUE(push_event(mouse_button_event(x, y, button, type))) << SDL_GetError();
    }

    static void push_type(Uint8 type)
    {
        SDL_Event event{};
        event.type = type;
        if (type == SDL_JOYBUTTONDOWN) {
            event.jbutton.type = type;
            event.jbutton.which = 0;
            event.jbutton.button = 3;
            event.jbutton.state = SDL_PRESSED;
        }
        ASSERT_EQ(SDL_PushEvent(&event), 0) << SDL_GetError();
    }

private:
    int32_t saved_score = 0;
    int32_t saved_high = 0;
    int32_t saved_pending = 0;
};

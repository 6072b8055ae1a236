// The player's controls in the real game loop: with the defaults every event reaches the
// loops untouched; each binding a settings file gives is honoured (the ship turns, thrusts,
// fires...) while the key the action had before is held back; key names are SDL's.
#include "play/controls.h"
#include "play/game.h"
#include "play/input.h"
#include "play/world.h"
#include "play_fixture.h"
#include "render/target.h"
#include "shardfield/settings.h"
#include "support/events.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace play;

namespace {

// Every key with several modifiers, up and down, every button and some axis motions, for
// the loop of either kind.
std::vector<SDL_Event> every_input()
{
    std::vector<SDL_Event> events;
    for (int key = 0; key < SDLK_LAST; ++key)
        for (const int mod : {int(KMOD_NONE), int(KMOD_LALT), int(KMOD_RALT), int(KMOD_LCTRL),
                              int(KMOD_RSHIFT), KMOD_LALT | KMOD_LCTRL})
            for (const Uint8 type : {Uint8(SDL_KEYDOWN), Uint8(SDL_KEYUP)}) {
                SDL_Event e = key_event(SDLKey(key), type);
                e.key.keysym.mod = SDLMod(mod);
                events.push_back(e);
            }
    for (int button = 0; button < 256; ++button)
        for (const Uint8 type : {Uint8(SDL_JOYBUTTONDOWN), Uint8(SDL_JOYBUTTONUP)})
            events.push_back(joy_button_event(Uint8(button), type));
    for (int axis = 0; axis < 4; ++axis)
        for (const Sint16 value : {Sint16(-32768), Sint16(-257), Sint16(0), Sint16(300)})
            events.push_back(joy_axis_event(Uint8(axis), value));
    return events;
}

class ControlsTest : public PlayTest {
protected:
    void TearDown() override
    {
        shardfield::reset_settings();
        PlayTest::TearDown();
    }

    // The settings' text read as a file; nothing may be wrong with it.
    static void use_settings(const char *text)
    {
        shardfield::reset_settings();
        char *buffer = nullptr;
        size_t size = 0;
        FILE *out = open_memstream(&buffer, &size);
        EXPECT_EQ(shardfield::read_settings_text("test.ini", text, out), 0);
        std::fclose(out);
        EXPECT_EQ(std::string(buffer, size), "");
        std::free(buffer);
    }

    static void fresh_game()
    {
        game_pending = 0;
        begin_game();
        empty_field();
    }
};

}  // namespace

TEST_F(ControlsTest, TheDefaultsLetEveryEventThroughUntouched)
{
    use_settings("");
    for (const input_context context : {input_context::title, input_context::game})
        for (const SDL_Event &e : every_input()) {
            SDL_Event copy = e;
            ASSERT_TRUE(translate_event(copy, context)) << int(e.type) << " " << int(e.key.keysym.sym);
            ASSERT_EQ(std::memcmp(&copy, &e, sizeof e), 0) << int(e.type) << " " << int(e.key.keysym.sym);
        }
}

// What each action changes, read after the frame that took the input.
int rotating_left() { return turn_left; }
int rotating_right() { return turn_right; }
int thrusting() { return thrust; }
int respawning() { return force_respawn; }
int leaving() { return done; }
int pausing() { return paused; }
int in_full_screen() { return render::fullscreen; }

TEST_F(ControlsTest, EachBindingIsHonouredAndTheKeyItReplacesIsHeldBack)
{
    struct Case {
        const char *settings;
        SDL_Event chosen;   // the player's input for the action
        SDL_Event before;   // an input the action had by default, now without effect
        int (*effect)();
    };
    auto alt = [](SDLKey key) {
        SDL_Event e = key_event(key, SDL_KEYDOWN);
        e.key.keysym.mod = KMOD_LALT;
        return e;
    };
    const Case cases[] = {
        {"rotate_left = a", key_event(SDLK_a, SDL_KEYDOWN), key_event(SDLK_LEFT, SDL_KEYDOWN), rotating_left},
        {"rotate_right = d", key_event(SDLK_d, SDL_KEYDOWN), key_event(SDLK_RIGHT, SDL_KEYDOWN), rotating_right},
        {"thrust = w", key_event(SDLK_w, SDL_KEYDOWN), key_event(SDLK_UP, SDL_KEYDOWN), thrusting},
        {"thrust = button 5", joy_button_event(5, SDL_JOYBUTTONDOWN), joy_button_event(0, SDL_JOYBUTTONDOWN), thrusting},
        {"thrust = w", key_event(SDLK_w, SDL_KEYDOWN), joy_button_event(0, SDL_JOYBUTTONDOWN), thrusting},
        {"back_into_play = b", key_event(SDLK_b, SDL_KEYDOWN), key_event(SDLK_RSHIFT, SDL_KEYDOWN), respawning},
        {"back_into_play = button 6", joy_button_event(6, SDL_JOYBUTTONDOWN), joy_button_event(3, SDL_JOYBUTTONDOWN), respawning},
        {"back_to_title = q", key_event(SDLK_q, SDL_KEYDOWN), key_event(SDLK_TAB, SDL_KEYDOWN), leaving},
        {"back_to_title = button 9", joy_button_event(9, SDL_JOYBUTTONDOWN), key_event(SDLK_ESCAPE, SDL_KEYDOWN), leaving},
        {"pause = k", key_event(SDLK_k, SDL_KEYDOWN), key_event(SDLK_p, SDL_KEYDOWN), pausing},
        {"pause = button 8", joy_button_event(8, SDL_JOYBUTTONDOWN), key_event(SDLK_PAUSE, SDL_KEYDOWN), pausing},
        {"pause = alt+p", alt(SDLK_p), key_event(SDLK_p, SDL_KEYDOWN), pausing},
        {"toggle_fullscreen = f", key_event(SDLK_f, SDL_KEYDOWN), key_event(SDLK_F11, SDL_KEYDOWN), in_full_screen},
        {"toggle_fullscreen = f12", key_event(SDLK_F12, SDL_KEYDOWN), alt(SDLK_RETURN), in_full_screen},
        {"turn_axis = 2", joy_axis_event(2, -20000), joy_axis_event(0, -20000), rotating_left},
        {"turn_axis = 1", joy_axis_event(1, 20000), joy_axis_event(0, 20000), rotating_right},
        {"turn_axis = none", key_event(SDLK_LEFT, SDL_KEYDOWN), joy_axis_event(0, -20000), rotating_left},
    };
    render::set_display_hooks(set_display_mode_again, nullptr);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        use_settings(c.settings);
        fresh_game();
        ASSERT_TRUE(push_event(c.before));
        frames(1);
        EXPECT_EQ(c.effect(), 0) << "the old input is held back";
        ASSERT_TRUE(push_event(c.chosen));
        frames(1);
        EXPECT_NE(c.effect(), 0) << "the chosen input does the action";
        if (render::fullscreen)
            set_display_mode_again(0);
        paused = 0;
    }
}

// Firing counts shots, which need a live ship and a free bullet; a key bound elsewhere no
// longer fires; a modifier key of a binding comes before its bare key (Alt+Return switches
// to full screen, and Return alone fires, also when fire has other keys).
TEST_F(ControlsTest, FireByTheChosenKeysAndButtonsOnly)
{
    render::set_display_hooks(set_display_mode_again, nullptr);
    use_settings("fire = x, ctrl+z, button 4\nthrust = return\n");
    fresh_game();
    push_key(SDL_KEYDOWN, SDLK_SPACE);
    push_button(SDL_JOYBUTTONDOWN, 1);
    push_key(SDL_KEYDOWN, SDLK_z);  // without Ctrl
    frames(1);
    EXPECT_EQ(flying_bullets(), 0);
    push_key(SDL_KEYDOWN, SDLK_x);
    push_button(SDL_JOYBUTTONDOWN, 4);
    push_key_with(SDLK_z, KMOD_RCTRL);
    frames(1);
    EXPECT_EQ(flying_bullets(), 3);
    EXPECT_EQ(thrust, 0);
    push_key(SDL_KEYDOWN, SDLK_RETURN);  // now the engine's
    frames(1);
    EXPECT_EQ(thrust, 1);
    EXPECT_EQ(flying_bullets(), 3);
    push_key(SDL_KEYUP, SDLK_RETURN);
    frames(1);
    EXPECT_EQ(thrust, 0);
    push_key_with(SDLK_RETURN, KMOD_LALT);
    frames(1);
    EXPECT_EQ(render::fullscreen, 1);
    EXPECT_EQ(thrust, 0);
    set_display_mode_again(0);
}

// A key held for a turn is let go as that key: the turn stops.
TEST_F(ControlsTest, ReleasingAChosenKeyEndsItsAction)
{
    use_settings("rotate_left = a\nthrust = button 7\n");
    fresh_game();
    push_key(SDL_KEYDOWN, SDLK_a);
    push_button(SDL_JOYBUTTONDOWN, 7);
    frames(3);
    EXPECT_EQ(angle, 90 + 3 * 8);
    EXPECT_EQ(thrust, 1);
    push_key(SDL_KEYUP, SDLK_a);
    push_button(SDL_JOYBUTTONUP, 7);
    frames(1);
    EXPECT_EQ(angle, 90 + 3 * 8);
    EXPECT_EQ(turn_left, 0);
    EXPECT_EQ(thrust, 0);
}

// A release becomes what its press became, whatever the bindings would make of the
// release alone and whichever loop asks for it by then; the release of a press held back
// is held back too.
TEST_F(ControlsTest, AReleaseIsTranslatedAsItsPressWas)
{
    struct step {
        SDL_Event live;
        input_context context;
        const char *became;  // "key N down/up", "button N down/up", or "" when held back
    };
    struct Case {
        const char *settings;
        std::vector<step> steps;
    };
    const auto shown = [](const SDL_Event &e) {
        const bool key = e.type == SDL_KEYDOWN || e.type == SDL_KEYUP;
        const bool down = e.type == SDL_KEYDOWN || e.type == SDL_JOYBUTTONDOWN;
        return std::string(key ? "key " : "button ") +
               std::to_string(key ? int(e.key.keysym.sym) : int(e.jbutton.button)) +
               (down ? " down" : " up");
    };
    const auto alt = [](SDLKey sym, Uint8 type) {
        SDL_Event e = key_event(sym, type);
        e.key.keysym.mod = KMOD_LALT;
        return e;
    };
    const auto game = input_context::game;
    const auto title = input_context::title;
    const Case cases[] = {
        // Return no longer fires; its release is no full-screen key's either.
        {"fire = x",
         {{key_event(SDLK_RETURN, SDL_KEYDOWN), game, ""},
          {key_event(SDLK_RETURN, SDL_KEYUP), game, ""}}},
        // Pressed in the game as the fire key, let go on the title as the same.
        {"fire = x",
         {{key_event(SDLK_x, SDL_KEYDOWN), game, "key 13 down"},
          {key_event(SDLK_x, SDL_KEYUP), title, "key 13 up"}}},
        {"pause = button 8",
         {{joy_button_event(8, SDL_JOYBUTTONDOWN), game, "key 112 down"},
          {joy_button_event(8, SDL_JOYBUTTONUP), title, "key 112 up"}}},
        {"thrust = button 5",
         {{joy_button_event(5, SDL_JOYBUTTONDOWN), game, "button 0 down"},
          {joy_button_event(5, SDL_JOYBUTTONUP), title, "button 0 up"}}},
        // Alt+X switches to full screen: letting go of X (Alt first) ends that, not a turn.
        {"toggle_fullscreen = alt+x\nrotate_left = x",
         {{alt(SDLK_x, SDL_KEYDOWN), game, "key 292 down"},
          {key_event(SDLK_x, SDL_KEYUP), game, "key 292 up"},
          {key_event(SDLK_x, SDL_KEYDOWN), game, "key 276 down"},
          {alt(SDLK_x, SDL_KEYUP), game, "key 276 up"}}},
        // A release whose press the game never saw (held since before it started) goes by
        // the bindings.
        {"rotate_left = x", {{key_event(SDLK_x, SDL_KEYUP), game, "key 276 up"}}},
    };
    // SDL 1.2's numbers, as the cases name them.
    ASSERT_EQ(int(SDLK_RETURN), 13);
    ASSERT_EQ(int(SDLK_p), 112);
    ASSERT_EQ(int(SDLK_F11), 292);
    ASSERT_EQ(int(SDLK_LEFT), 276);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.settings);
        use_settings(c.settings);
        for (const step &s : c.steps) {
            SDL_Event event = s.live;
            const bool passed = translate_event(event, s.context);
            EXPECT_EQ(passed ? shown(event) : "", s.became) << "for " << shown(s.live);
        }
    }
}

// The names of the settings file are SDL's own, for both SDL 1.2s.
TEST_F(ControlsTest, KeyNamesAreSDLs)
{
    int named = 0;
    for (int k = 1; k < SDLK_LAST; ++k) {
        const SDLKey key = SDLKey(k);
        const std::string sdl = SDL_GetKeyName(key);
        const char *ours = key_name(key);
        SCOPED_TRACE(k);
        if (sdl == "unknown key") {
            EXPECT_EQ(ours, nullptr);
            continue;
        }
        ASSERT_NE(ours, nullptr) << sdl;
        // sdl12-compat 1.2.60 calls the semicolon ");", a slip in its table of names.
        if (!(key == SDLK_SEMICOLON && sdl == ");")) {
            EXPECT_EQ(sdl, ours);
        }
        EXPECT_EQ(key_by_name(ours), key);
        ++named;
    }
    EXPECT_GT(named, 200);
    EXPECT_EQ(key_by_name("Left   Shift"), SDLK_LSHIFT);
    EXPECT_EQ(key_by_name(" F11 "), SDLK_F11);
    EXPECT_EQ(key_by_name("comma"), SDLK_COMMA);
    EXPECT_EQ(key_by_name(";"), SDLK_SEMICOLON);
    EXPECT_EQ(key_by_name("leftshift"), SDLK_UNKNOWN);
    EXPECT_EQ(key_by_name(""), SDLK_UNKNOWN);
    EXPECT_EQ(key_by_name("A"), SDLK_a);
}

namespace {

// What reaches the loop asking for the events waiting now, each as "down KEY", "up KEY",
// "button-down B" or "button-up B".
std::vector<std::string> taken(input_context context)
{
    std::vector<std::string> seen;
    SDL_Event e;
    while (poll_event(e, context)) {
        if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP)
            seen.push_back(std::string(e.type == SDL_KEYDOWN ? "down " : "up ") +
                           key_name(e.key.keysym.sym));
        else if (e.type == SDL_JOYBUTTONDOWN || e.type == SDL_JOYBUTTONUP)
            seen.push_back(std::string(e.type == SDL_JOYBUTTONDOWN ? "button-down " : "button-up ") +
                           std::to_string(e.jbutton.button));
        else
            seen.push_back("event " + std::to_string(e.type));
    }
    return seen;
}

using names = std::vector<std::string>;

// The d-pad of a standard gamepad in the browser: buttons 12 to 15.
int test_dpad(const SDL_JoyButtonEvent &button)
{
    switch (button.button) {
    case 12: return SDL_HAT_UP;
    case 14: return SDL_HAT_LEFT;
    case 15: return SDL_HAT_RIGHT;
    default: return 0;
    }
}

}  // namespace

// The joystick's hat reaches the loops as the keys and buttons of the actions bound to its
// ways: by default left and right turn, as the arrow keys; a release is the release of what
// its press became; the title has none of it.
TEST_F(ControlsTest, TheHatArrivesAsTheKeysOfItsActions)
{
    use_settings("");
    ASSERT_TRUE(push_event(joy_hat_event(0, SDL_HAT_LEFT)));
    EXPECT_EQ(taken(input_context::game), (names{"down left"}));
    ASSERT_TRUE(push_event(joy_hat_event(0, SDL_HAT_RIGHTUP)));  // swung across: let go first
    EXPECT_EQ(taken(input_context::game), (names{"up left", "down right"}));
    ASSERT_TRUE(push_event(joy_hat_event(1, SDL_HAT_CENTERED)));  // only the first hat is read
    EXPECT_EQ(taken(input_context::game), names{});
    ASSERT_TRUE(push_event(joy_hat_event(0, SDL_HAT_CENTERED)));
    EXPECT_EQ(taken(input_context::game), (names{"up right"}));

    ASSERT_TRUE(push_event(joy_hat_event(0, SDL_HAT_LEFT)));
    EXPECT_EQ(taken(input_context::title), names{}) << "the title does not turn";
    ASSERT_TRUE(push_event(joy_hat_event(0, SDL_HAT_CENTERED)));
    EXPECT_EQ(taken(input_context::game), names{}) << "nor is its release anything";

    // Bound elsewhere: as that action's button (thrust, pause) or key.
    use_settings("thrust = hat up\npause = hat down\nrotate_left = a\n");
    ASSERT_TRUE(push_event(joy_hat_event(0, SDL_HAT_LEFTUP)));
    EXPECT_EQ(taken(input_context::game), (names{"button-down 0"}));
    ASSERT_TRUE(push_event(joy_hat_event(0, SDL_HAT_DOWN)));
    EXPECT_EQ(taken(input_context::game), (names{"button-up 0", "down p"}));
    ASSERT_TRUE(push_event(joy_hat_event(0, SDL_HAT_CENTERED)));
    EXPECT_EQ(taken(input_context::title), (names{"up p"})) << "released where it was pressed";
}

// In the game the hat turns the ship as the stick does.
TEST_F(ControlsTest, TheHatTurnsTheShip)
{
    use_settings("");
    fresh_game();
    ASSERT_TRUE(push_event(joy_hat_event(0, SDL_HAT_LEFT)));
    frames(3);
    EXPECT_EQ(angle, 90 + 3 * 8);
    ASSERT_TRUE(push_event(joy_hat_event(0, SDL_HAT_RIGHT)));
    frames(1);
    EXPECT_EQ(angle, 90 + 2 * 8);
    ASSERT_TRUE(push_event(joy_hat_event(0, SDL_HAT_CENTERED)));
    frames(2);
    EXPECT_EQ(angle, 90 + 2 * 8);
    EXPECT_EQ(turn_left + turn_right, 0);
}

// A d-pad given as buttons (the browser's standard gamepad): each is still its button (the
// other buttons' back into play, any button on the title) and also the hat's way.
TEST_F(ControlsTest, ADpadOfButtonsIsItsButtonsAndTheHat)
{
    use_settings("");
    set_dpad_buttons(test_dpad);
    ASSERT_TRUE(push_event(joy_button_event(14, SDL_JOYBUTTONDOWN)));
    ASSERT_TRUE(push_event(joy_button_event(14, SDL_JOYBUTTONUP)));
    ASSERT_TRUE(push_event(joy_button_event(12, SDL_JOYBUTTONDOWN)));  // a way nothing has
    ASSERT_TRUE(push_event(joy_button_event(13, SDL_JOYBUTTONDOWN)));  // no way of the hat
    EXPECT_EQ(taken(input_context::game), (names{"button-down 14", "down left", "button-up 14",
                                                 "up left", "button-down 12", "button-down 13"}));
    ASSERT_TRUE(push_event(joy_button_event(15, SDL_JOYBUTTONDOWN)));
    EXPECT_EQ(taken(input_context::title), (names{"button-down 15"}));

    fresh_game();
    ASSERT_TRUE(push_event(joy_button_event(14, SDL_JOYBUTTONDOWN)));
    frames(2);
    EXPECT_EQ(angle, 90 + 2 * 8);
    EXPECT_EQ(force_respawn, 1) << "still one of the other buttons";
    ASSERT_TRUE(push_event(joy_button_event(14, SDL_JOYBUTTONUP)));
    frames(1);
    EXPECT_EQ(angle, 90 + 2 * 8);
    EXPECT_EQ(force_respawn, 0);
    set_dpad_buttons(nullptr);
}

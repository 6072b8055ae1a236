// The controls card in play: F1 holds the game still under it, the next key, button or
// click closes it and does nothing else, the game then goes on as if the card had never
// been there; the card lists the bindings in force, and the loop takes it off the picture
// once the frame is shown.
#include "play/controls_card.h"
#include "play/game.h"
#include "play/pause.h"
#include "play/window.h"
#include "play/world.h"
#include "play_fixture.h"
#include "render/target.h"
#include "shardfield/settings.h"
#include "support/events.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace play;

namespace {

class CardTest : public PlayTest {
protected:
    void TearDown() override
    {
        close_card();
        shardfield::reset_settings();
        PlayTest::TearDown();
    }

    static void use_settings(const char *text)
    {
        shardfield::reset_settings();
        FILE *out = std::fopen("/dev/null", "w");
        EXPECT_EQ(shardfield::read_settings_text("test.ini", text, out), 0);
        std::fclose(out);
    }

    // A game with a message zooming, thrust on and debris: every frame draws random numbers.
    static void busy_game()
    {
        std::srand(5);
        game_pending = 0;
        begin_game();
        empty_field();
        place(0, 240, 60, 3, 1, 1);
        bits[0] = bit_type{10, 100, 200, 1, 1};
        text_zoom = 30;
        push_key(SDL_KEYDOWN, SDLK_UP);
        frames(3);
    }
};

}  // namespace

// What the card closes on, and what the game after it is: the same game, frame for frame,
// as one that never saw the card.
TEST_F(CardTest, TheCardHoldsTheGameStillAndTheKeyThatClosesItDoesNothingElse)
{
    struct Case {
        const char *what;
        SDL_Event closing;
    };
    const Case cases[] = {
        {"space, which fires", key_event(SDLK_SPACE, SDL_KEYDOWN)},
        {"escape, which leaves", key_event(SDLK_ESCAPE, SDL_KEYDOWN)},
        {"p, which pauses", key_event(SDLK_p, SDL_KEYDOWN)},
        {"f1 again", key_event(SDLK_F1, SDL_KEYDOWN)},
        {"a button, which fires", joy_button_event(1, SDL_JOYBUTTONDOWN)},
        {"a click", mouse_button_event(10, 10, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN)},
    };
    // The game without the card: 3 frames, then 5 more.
    busy_game();
    frames(5);
    const std::vector<unsigned char> unseen_world = world_bytes();
    const std::vector<Uint32> unseen_frame = pixels_of(render::screen);
    const int unseen_draw = std::rand();

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        busy_game();
        const std::vector<Uint32> before = pixels_of(render::screen);
        push_key(SDL_KEYDOWN, SDLK_F1);
        EXPECT_TRUE(game_frame()) << "the card is to be shown";
        EXPECT_EQ(card_open, 1);
        EXPECT_EQ(paused, pause_by_card);
        EXPECT_NE(pixels_of(render::screen), before) << "the card is drawn";
        frame_shown();
        EXPECT_EQ(pixels_of(render::screen), before) << "and taken off once shown";
        const std::vector<unsigned char> held = world_bytes();
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(game_frame()) << "nothing new under the card";
        EXPECT_EQ(world_bytes(), held);

        ASSERT_TRUE(push_event(c.closing));
        game_frame();
        EXPECT_EQ(card_open, 0);
        EXPECT_EQ(paused, 0);
        EXPECT_EQ(done, 0) << "nor does it leave";
        frames(4);
        EXPECT_EQ(world_bytes(), unseen_world);
        EXPECT_EQ(pixels_of(render::screen), unseen_frame);
        EXPECT_EQ(std::rand(), unseen_draw) << "the same random draws";
    }
}

// Over a pause the card closes back into that pause; a focus lost under the card keeps the
// game waiting once the card is gone, as a lost focus does.
TEST_F(CardTest, OverAPauseTheCardGoesBackToIt)
{
    busy_game();
    push_key(SDL_KEYDOWN, SDLK_p);
    frames(1);
    const std::vector<Uint32> paused_picture = pixels_of(render::screen);
    push_key(SDL_KEYDOWN, SDLK_F1);
    EXPECT_TRUE(game_frame());
    EXPECT_EQ(paused, pause_by_key);
    frame_shown();
    EXPECT_EQ(pixels_of(render::screen), paused_picture) << "PAUSED under the card";
    push_key(SDL_KEYDOWN, SDLK_LEFT);
    EXPECT_TRUE(game_frame()) << "the pause shown again";
    EXPECT_EQ(card_open, 0);
    EXPECT_EQ(paused, pause_by_key);
    EXPECT_EQ(pixels_of(render::screen), paused_picture);

    busy_game();
    push_key(SDL_KEYDOWN, SDLK_F1);
    push_active(0, SDL_APPACTIVE);
    frames(1);
    push_key(SDL_KEYDOWN, SDLK_a);
    frames(1);
    EXPECT_EQ(card_open, 0);
    EXPECT_EQ(paused, pause_by_window) << "minimised: the game waits to be seen";
    minimised = 0;
}

// The card lists the bindings in force: another key of fire changes fire's line and no
// other; an action given F1 takes it, and the card no longer opens on it.
TEST_F(CardTest, TheCardShowsTheBindingsInForce)
{
    const auto card_with = [this](const char *settings) {
        use_settings(settings);
        fill(0, 0, 0);
        open_card();
        draw_card();
        close_card();
        return pixels_of(render::screen);
    };
    const std::vector<Uint32> defaults = card_with("");
    const std::vector<Uint32> other_fire = card_with("fire = x\n");
    // The lines are 12 pixels apart under the heading at 28: fire's is the fourth.
    constexpr int fire_top = 28 + 4 * 12;
    int changed = 0;
    for (int py = 0; py < render::screen_height; ++py)
        for (int px = 0; px < render::screen_width; ++px) {
            const std::size_t i = std::size_t(py) * render::screen_width + px;
            if (defaults[i] == other_fire[i])
                continue;
            ++changed;
            EXPECT_TRUE(py >= fire_top - 1 && py <= fire_top + 9) << px << ", " << py;
        }
    EXPECT_GT(changed, 50);
    EXPECT_NE(controls_text().find("  fire:               x\n"), std::string::npos);

    use_settings("pause = f1\n");
    busy_game();
    push_key(SDL_KEYDOWN, SDLK_F1);
    frames(1);
    EXPECT_EQ(card_open, 0);
    EXPECT_EQ(paused, pause_by_key);
    EXPECT_NE(controls_text().find("  pause:              f1\n"), std::string::npos);
    EXPECT_NE(controls_text().find("  controls:           none\n"), std::string::npos);
}

// A page that shows the card itself is told; the game then draws nothing of it.
TEST_F(CardTest, APageThatShowsTheCardIsToldAndTheGameDrawsNone)
{
    static std::vector<std::string> told;
    told.clear();
    set_card_hook([](bool open, const char *text) {
        told.push_back(open ? std::string(text) : "closed");
        return true;
    });
    busy_game();
    const std::vector<Uint32> before = pixels_of(render::screen);
    push_key(SDL_KEYDOWN, SDLK_F1);
    game_frame();
    EXPECT_EQ(pixels_of(render::screen), before);
    push_key(SDL_KEYDOWN, SDLK_q);
    game_frame();
    set_card_hook(nullptr);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], controls_text(false));
    EXPECT_EQ(told[1], "closed");
    EXPECT_EQ(paused, 0);
}

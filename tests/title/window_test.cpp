// The title screen and its window: the full-screen keys switch without touching the title,
// the keys that play do not also fire in the game, and a minimised title draws nothing.
#include "title_fixture.h"

#include "play/game.h"

#include <cstdlib>
#include <vector>

namespace {

std::vector<Uint32> screen_pixels()
{
    const SDL_Surface *s = render::screen;
    std::vector<Uint32> out;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            out.push_back(read_pixel(render::screen, x, y));
    return out;
}

}  // namespace

// Frames 1..3 of a seeded call, and the next random number after them.
struct title_run {
    std::vector<std::vector<Uint32>> frames;
    int next_rand;
};

TEST_F(TitleTest, FullScreenKeysSwitchAndLeaveTheTitleAsItWas)
{
    render::set_display_hooks(set_display_mode_again, nullptr);
    auto run = [](bool with_keys) {
        std::srand(5);
        title::begin_title();
        title_run r;
        for (int f = 0; f < 3; ++f) {
            if (with_keys && f == 1)
                push_key(SDLK_F11);
            if (with_keys && f == 2)
                push_key(SDLK_RETURN, SDL_KEYDOWN, KMOD_LALT);
            title::title_frame();
            r.frames.push_back(screen_pixels());
        }
        r.next_rand = std::rand();
        return r;
    };
    const title_run plain = run(false);
    ASSERT_EQ(render::fullscreen, 0);

    const title_run switched = run(true);
    EXPECT_FALSE(title::title_done());
    EXPECT_EQ(title::frame, 3);
    EXPECT_EQ(switched.frames, plain.frames);
    EXPECT_EQ(switched.next_rand, plain.next_rand);
    // F11 went to full screen, Alt+Return came back.
    EXPECT_EQ(render::fullscreen, 0);
    EXPECT_EQ(render::screen->flags & SDL_FULLSCREEN, 0u);

    push_key(SDLK_F11);
    title::title_frame();
    EXPECT_EQ(render::fullscreen, 1);
    EXPECT_EQ(render::screen->flags & SDL_FULLSCREEN, Uint32(SDL_FULLSCREEN));
}

// The press that plays is the title's: its release reaches the game, which fires only on
// a press. Return and Space fire in play, keypad Enter does nothing there.
TEST_F(TitleTest, TheKeyThatPlaysDoesNotFireInTheFirstGameFrame)
{
    for (SDLKey key : {SDLK_RETURN, SDLK_SPACE, SDLK_KP_ENTER}) {
        SCOPED_TRACE(key);
        std::srand(2);
        title::begin_title();
        play::game_pending = 0;
        push_key(key);
        title::title_frame();
        ASSERT_TRUE(title::title_done());
        play::begin_game();
        push_key(key, SDL_KEYUP);
        play::game_frame();
        for (const auto &b : play::bullets)
            EXPECT_LE(b.timer, 0);
        EXPECT_EQ(play::frame_count, 1);
        play::end_game();
    }
}

TEST_F(TitleTest, AMinimisedTitleDrawsNothingButStillTakesItsInput)
{
    settled_start();
    ASSERT_TRUE(push_event(active_event(0, SDL_APPACTIVE)));
    title::title_frame();  // the frame of the event is still drawn
    EXPECT_EQ(play::minimised, 1);
    EXPECT_FALSE(title::title_done()) << "losing the window is no reason to leave";

    fill(10, 20, 30);
    const std::vector<Uint32> before = screen_pixels();
    const int frame = title::frame;
    const Uint32 start = SDL_GetTicks();
    title::idle_while_minimised();
    EXPECT_GE(SDL_GetTicks() - start, play::idle_ms - 1) << "it waits rather than spins";
    EXPECT_EQ(screen_pixels(), before);
    EXPECT_EQ(title::frame, frame);

    // Input focus and the mouse come and go without effect on the title.
    ASSERT_TRUE(push_event(active_event(0, SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS)));
    ASSERT_TRUE(push_event(active_event(1, SDL_APPACTIVE | SDL_APPINPUTFOCUS)));
    title::idle_while_minimised();
    EXPECT_EQ(play::minimised, 0);
    EXPECT_FALSE(title::title_done());
    EXPECT_EQ(screen_pixels(), before);

    // Taking the keyboard means being on the screen, even without word of the restore.
    play::minimised = 1;
    ASSERT_TRUE(push_event(active_event(1, SDL_APPINPUTFOCUS)));
    title::idle_while_minimised();
    EXPECT_EQ(play::minimised, 0);

    // A joystick button plays from a minimised title; closing the window quits.
    play::minimised = 1;
    push_type(SDL_JOYBUTTONDOWN);
    title::idle_while_minimised();
    EXPECT_TRUE(title::title_done());
    EXPECT_EQ(title::title_quit(), 0);
    title::begin_title();
    push_type(SDL_QUIT);
    EXPECT_EQ(title::title(), 1);
    EXPECT_EQ(title::frame, 0) << "no frame drawn while minimised";
}

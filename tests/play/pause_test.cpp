// Pausing play: the picture it shows, the keys held through it, the window taking the game
// away and giving it back, leaving from a pause, and the full-screen keys in play.
#include "play/game.h"
#include "play/pause.h"
#include "play/window.h"
#include "play/world.h"
#include "play_fixture.h"
#include "render/target.h"
#include "support/events.h"

#include <cstdlib>
#include <vector>

using namespace play;

namespace {

// The box the bold "PAUSED" and its shadows can touch.
bool in_text_box(int px, int py)
{
    const int right = paused_x + paused_length * (paused_size + 3) + 2;
    const int bottom = paused_y + 2 * paused_size + 3;
    return px >= paused_x - 1 && px <= right && py >= paused_y - 1 && py <= bottom;
}

int reopened_with = -1;  // the full-screen state the fake re-open was asked for

bool fake_reopen(int want)
{
    reopened_with = want;
    render::fullscreen = want;
    return true;
}

}  // namespace

TEST_F(PlayTest, ThePausePictureIsTheLastFrameWithPausedOverIt)
{
    text_zoom = 30;  // a message, a flame and debris: everything that would change
    place(0, 240, 60, 3);
    bits[0] = bit_type{10, 100, 200, 1, 1};
    push_key(SDL_KEYDOWN, SDLK_UP);
    frames(3);
    const std::vector<Uint32> last = pixels_of(render::screen);
    push_key(SDL_KEYDOWN, SDLK_p);
    EXPECT_TRUE(game_frame());

    const Uint32 text = mapped(255, 240, 160);
    int text_pixels = 0;
    int changed_outside = 0;
    for (int py = 0; py < render::screen_height; ++py)
        for (int px = 0; px < render::screen_width; ++px) {
            const Uint32 now = pixel(px, py);
            if (in_text_box(px, py))
                text_pixels += now == text;
            else
                changed_outside += now != last[size_t(py) * render::screen_width + px];
        }
    EXPECT_GT(text_pixels, 300);
    EXPECT_EQ(changed_outside, 0);
    const std::vector<Uint32> picture = pixels_of(render::screen);
    EXPECT_FALSE(game_frame()) << "nothing new while paused";

    // A display opened afresh (full screen set by a new mode) gets the same picture.
    SDL_Surface *other = make_surface(16);
    ASSERT_NE(other, nullptr);
    SDL_Surface *display = render::screen;
    render::set_target(other);
    SDL_Event expose{};
    expose.type = SDL_VIDEOEXPOSE;
    ASSERT_TRUE(push_event(expose));
    EXPECT_TRUE(game_frame());
    EXPECT_EQ(pixels_of(other), picture);
    render::set_target(display);
    SDL_FreeSurface(other);
}

TEST_F(PlayTest, KeysHeldThroughAPauseAreWhatTheyAreWhenItEnds)
{
    push_key(SDL_KEYDOWN, SDLK_LEFT);
    frames(1);
    ASSERT_EQ(angle, 98);
    push_key(SDL_KEYDOWN, SDLK_p);
    push_key(SDL_KEYUP, SDLK_LEFT);      // released during the pause
    push_key(SDL_KEYDOWN, SDLK_UP);      // pressed during the pause and still held
    push_key(SDL_KEYDOWN, SDLK_RETURN);  // a shot is not kept for later
    push_button(SDL_JOYBUTTONDOWN, 1);
    frames(5);
    EXPECT_EQ(angle, 98);
    EXPECT_EQ(ym, 0);
    EXPECT_EQ(frame_count, 1);
    EXPECT_EQ(flying_bullets(), 0);

    push_key(SDL_KEYDOWN, SDLK_p);
    frames(1);
    EXPECT_EQ(paused, 0);
    EXPECT_EQ(frame_count, 2);
    EXPECT_EQ(angle, 98) << "Left was let go";
    EXPECT_EQ(thrust, 1) << "Up is held";
    EXPECT_NE(xm, 0);
    EXPECT_EQ(flying_bullets(), 0);
}

TEST_F(PlayTest, AWindowPauseGivesWayToAnyKeyOfTheGameAndThatKeyOnlyResumes)
{
    struct Case {
        const char *what;
        void (*press)();
    };
    const Case resumes[] = {
        {"return", [] { push_key(SDL_KEYDOWN, SDLK_RETURN); }},
        {"space", [] { push_key(SDL_KEYDOWN, SDLK_SPACE); }},
        {"up", [] { push_key(SDL_KEYDOWN, SDLK_UP); }},
        {"right", [] { push_key(SDL_KEYDOWN, SDLK_RIGHT); }},
        {"left", [] { push_key(SDL_KEYDOWN, SDLK_LEFT); }},
        {"shift", [] { push_key(SDL_KEYDOWN, SDLK_RSHIFT); }},
        {"p", [] { push_key(SDL_KEYDOWN, SDLK_p); }},
        {"pause", [] { push_key(SDL_KEYDOWN, SDLK_PAUSE); }},
        {"fire button", [] { push_button(SDL_JOYBUTTONDOWN, 1); }},
        {"thrust button", [] { push_button(SDL_JOYBUTTONDOWN, 0); }},
    };
    for (const Case &c : resumes) {
        SCOPED_TRACE(c.what);
        begin_game();
        bullets = {};
        push_active(0, SDL_APPINPUTFOCUS);
        frames(1);
        ASSERT_EQ(paused, pause_by_window);
        c.press();
        frames(1);
        EXPECT_EQ(paused, 0);
        EXPECT_EQ(frame_count, 1);
        EXPECT_EQ(angle, 90);
        EXPECT_EQ(thrust, 0);
        EXPECT_EQ(force_respawn, 0);
        EXPECT_EQ(flying_bullets(), 0);
    }

    const Case stays[] = {
        {"a key the game ignores", [] { push_key(SDL_KEYDOWN, SDLK_a); }},
        {"a release", [] { push_key(SDL_KEYUP, SDLK_UP); }},
        {"the stick", [] { push_axis(0, 20000); }},
        {"the focus back", [] { push_active(1, SDL_APPINPUTFOCUS); }},
        {"the mouse leaving", [] { push_active(0, SDL_APPMOUSEFOCUS); }},
    };
    for (const Case &c : stays) {
        SCOPED_TRACE(c.what);
        begin_game();
        push_active(0, SDL_APPINPUTFOCUS);
        frames(1);
        ASSERT_EQ(paused, pause_by_window);
        c.press();
        frames(1);
        EXPECT_EQ(paused, pause_by_window);
        EXPECT_EQ(frame_count, 0);
    }

    // A game nobody can see does not go on (a joystick works without the window).
    begin_game();
    push_active(0, SDL_APPACTIVE);
    frames(1);
    EXPECT_EQ(minimised, 1);
    push_button(SDL_JOYBUTTONDOWN, 1);
    push_key(SDL_KEYDOWN, SDLK_p);
    frames(1);
    EXPECT_EQ(paused, pause_by_window);
    push_active(1, SDL_APPACTIVE);
    frames(1);
    EXPECT_EQ(minimised, 0);
    EXPECT_EQ(paused, pause_by_window) << "shown again, still paused";
    push_button(SDL_JOYBUTTONDOWN, 1);
    frames(1);
    EXPECT_EQ(paused, 0);
    EXPECT_EQ(flying_bullets(), 0);

    // The mouse leaving the window alone does not pause.
    begin_game();
    push_active(0, SDL_APPMOUSEFOCUS);
    frames(1);
    EXPECT_EQ(paused, 0);
    EXPECT_EQ(frame_count, 1);
}

TEST_F(PlayTest, TabEscapeAndClosingTheWindowStillWorkFromAPause)
{
    for (SDLKey leave : {SDLK_TAB, SDLK_ESCAPE}) {
        begin_game();
        push_key(SDL_KEYDOWN, SDLK_p);
        frames(1);
        push_key(SDL_KEYDOWN, leave);
        frames(1);
        EXPECT_EQ(done, 1);
        EXPECT_EQ(end_game(), 0);
        EXPECT_EQ(game_pending, 1);
        begin_game();
        EXPECT_EQ(paused, 0) << "a continued game runs";
    }

    push_active(0, SDL_APPINPUTFOCUS);
    push_quit();
    EXPECT_EQ(game(), 1);
    EXPECT_EQ(frame_count, 0);
    EXPECT_EQ(game_pending, 1);
}

TEST_F(PlayTest, AGameEnteredWhileMinimisedStartsPaused)
{
    game_pending = 0;
    minimised = 1;
    fill(255, 255, 255);  // what the title left on the screen
    begin_game();
    EXPECT_EQ(paused, pause_by_window);
    EXPECT_TRUE(game_frame());
    EXPECT_EQ(frame_count, 0);
    EXPECT_EQ(pixel(5, 250), background()) << "the playfield, not the title";
    push_active(1, SDL_APPACTIVE);
    push_key(SDL_KEYDOWN, SDLK_RETURN);
    frames(1);
    EXPECT_EQ(paused, 0);
    EXPECT_EQ(flying_bullets(), 0);
}

// A new game's first frames with shots and thrust: each frame's world and picture, and the
// next random number after them, which differs once any draw was added or left out. start
// begins the game (level 1 laid out afresh: every bullet slot free, at timer 0).
struct first_frames_trace {
    std::vector<std::vector<unsigned char>> worlds;
    std::vector<uint64_t> pictures;
    int next_random = 0;
};

first_frames_trace first_frames(void (*start)())
{
    srand(5);
    game_pending = 0;
    minimised = 0;
    bullets = {};  // what an earlier game left in the slots is moved on in the first frame
    bits = {};
    start();
    first_frames_trace trace;
    for (int f = 0; f < 40; ++f) {
        if (f == 1 || f == 7) {
            EXPECT_TRUE(push_event(key_event(SDLK_RETURN, SDL_KEYDOWN)));
        }
        if (f == 3) {
            EXPECT_TRUE(push_event(key_event(SDLK_UP, SDL_KEYDOWN)));
        }
        game_frame();
        EXPECT_EQ(paused, 0);
        trace.worlds.push_back(world_bytes());
        trace.pictures.push_back(screen_hash());
    }
    trace.next_random = rand();
    return trace;
}

// However a game is paused before its first frame of play, it goes on after the pause as
// the same game unpaused: the still playfield shown meanwhile draws no random number.
TEST_F(PlayTest, AGamePausedAtItsFirstFrameGoesOnAsTheSameGameUnpaused)
{
    struct Case {
        const char *what;
        void (*start)();  // begins, pauses before the first frame; the pass after resumes
    };
    const Case cases[] = {
        {"P", [] {
             begin_game();
             push_key(SDL_KEYDOWN, SDLK_p);
             EXPECT_TRUE(game_frame());
             EXPECT_EQ(paused, pause_by_key);
             push_key(SDL_KEYDOWN, SDLK_p);
         }},
        {"P three times at once, then Pause", [] {
             begin_game();
             for (int i = 0; i < 3; ++i)
                 push_key(SDL_KEYDOWN, SDLK_p);
             EXPECT_TRUE(game_frame());
             EXPECT_EQ(paused, pause_by_key);
             push_key(SDL_KEYDOWN, SDLK_PAUSE);
         }},
        {"the focus lost", [] {
             begin_game();
             push_active(0, SDL_APPINPUTFOCUS);
             EXPECT_TRUE(game_frame());
             EXPECT_EQ(paused, pause_by_window);
             push_key(SDL_KEYDOWN, SDLK_p);
         }},
        {"entered from a minimised title", [] {
             minimised = 1;
             begin_game();
             EXPECT_TRUE(game_frame());
             EXPECT_EQ(paused, pause_by_window);
             push_active(1, SDL_APPACTIVE);
             push_key(SDL_KEYDOWN, SDLK_RSHIFT);  // only resumes
         }},
    };
    const first_frames_trace unpaused = first_frames(begin_game);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const first_frames_trace after_pause = first_frames(c.start);
        EXPECT_EQ(after_pause.next_random, unpaused.next_random);
        std::size_t differs = 0;  // the first frame that differs, from 1
        for (std::size_t f = 0; f < unpaused.worlds.size() && differs == 0; ++f)
            if (after_pause.worlds[f] != unpaused.worlds[f] ||
                after_pause.pictures[f] != unpaused.pictures[f])
                differs = f + 1;
        EXPECT_EQ(differs, 0u);
    }
}

TEST_F(PlayTest, FullScreenKeysSwitchInPlayAndDoNotFire)
{
    render::set_display_hooks(set_display_mode_again, nullptr);
    push_key_with(SDLK_RETURN, KMOD_LALT);
    frames(1);
    EXPECT_EQ(render::fullscreen, 1);
    EXPECT_EQ(flying_bullets(), 0);
    push_key(SDL_KEYDOWN, SDLK_F11);
    frames(1);
    EXPECT_EQ(render::fullscreen, 0);
    push_key(SDL_KEYDOWN, SDLK_RETURN);  // without Alt it fires as ever
    frames(1);
    EXPECT_EQ(flying_bullets(), 1);

    // Where SDL cannot switch (here: the target is not the display), the display is set
    // again through the start-up code's hook; a paused game then shows its picture again.
    SDL_Surface *other = make_surface(16);
    ASSERT_NE(other, nullptr);
    SDL_Surface *display = render::screen;
    render::set_target(other);
    render::set_display_hooks(fake_reopen, nullptr);
    push_key(SDL_KEYDOWN, SDLK_p);
    EXPECT_TRUE(game_frame());
    EXPECT_FALSE(game_frame());
    push_key(SDL_KEYDOWN, SDLK_F11);
    EXPECT_TRUE(game_frame());
    EXPECT_EQ(reopened_with, 1);
    EXPECT_EQ(render::fullscreen, 1);
    EXPECT_EQ(paused, pause_by_key);
    render::set_display_hooks(nullptr, nullptr);
    render::set_target(display);
    SDL_FreeSurface(other);
}

// A new game from the title screen by key or joystick button, as a click on START: the
// pending game is dropped, and the game that follows is the one START gives.
#include "play/game.h"
#include "play/play_fixture.h"
#include "play/world.h"
#include "shardfield/settings.h"
#include "title_fixture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void use_settings(const char *text)
{
    FILE *quiet = std::fopen("/dev/null", "w");
    EXPECT_EQ(shardfield::read_settings_text("test.ini", text, quiet), 0);
    std::fclose(quiet);
}

class NewGameTest : public TitleTest {
protected:
    void TearDown() override
    {
        shardfield::reset_settings();
        TitleTest::TearDown();
    }

    // One title frame with this input; whether it ended the call and left a game pending.
    static void one_frame(void (*push)(), int pending, bool done, int pending_after)
    {
        title::begin_title();
        play::game_pending = pending;
        push();
        title::title_frame();
        EXPECT_EQ(title::title_done(), done);
        EXPECT_EQ(title::title_quit(), 0);
        EXPECT_EQ(play::game_pending, pending_after);
    }

    static void push_button(Uint8 button)
    {
        ASSERT_TRUE(push_event(joy_button_event(button, SDL_JOYBUTTONDOWN)));
    }
};

}  // namespace

TEST_F(NewGameTest, NStartsANewGameWhetherOneIsPendingOrNot)
{
    for (int pending : {0, 1}) {
        SCOPED_TRACE(pending);
        one_frame([] { push_key(SDLK_n); }, pending, true, 0);
        one_frame([] { push_key(SDLK_n, SDL_KEYUP); }, pending, false, pending);
    }
    // Backspace still continues; N with Backspace in one frame starts afresh.
    one_frame([] { push_key(SDLK_BACKSPACE); }, 1, true, 1);
    one_frame([] { push_key(SDLK_BACKSPACE); push_key(SDLK_n); }, 1, true, 0);
}

TEST_F(NewGameTest, TheChosenKeyAndButtonStartANewGame)
{
    use_settings("new_game = m, button 4\n");
    one_frame([] { push_key(SDLK_m); }, 1, true, 0);
    one_frame([] { push_button(4); }, 1, true, 0);
    one_frame([] { push_key(SDLK_n); }, 1, false, 1);  // N is no longer the key
    one_frame([] { push_button(3); }, 1, true, 1);     // any other button continues
    // With Tab in the same frame: the program ends without the pending game, as with START.
    title::begin_title();
    play::game_pending = 1;
    push_key(SDLK_TAB);
    push_key(SDLK_m);
    title::title_frame();
    EXPECT_EQ(title::title_quit(), 1);
    EXPECT_EQ(play::game_pending, 0);
    // By default no button starts a new game: every button continues.
    shardfield::reset_settings();
    one_frame([] { push_button(4); }, 1, true, 1);
}

namespace {

class NewGamePlay : public PlayTest {};

// From a pending game at level 3, the title with one input, then 200 frames of the game
// that follows, firing now and then: the frames and the world at the end.
std::vector<uint64_t> play_after(SDL_Event input)
{
    play::game_pending = 1;
    play::level = 3;
    play::score = 4200;
    std::srand(99);
    title::begin_title();
    push_event(input);
    title::title_frame();
    EXPECT_TRUE(title::title_done());
    play::begin_game();
    std::vector<uint64_t> hashes;
    for (int f = 0; f < 200; ++f) {
        if (f % 7 == 0)
            push_event(key_event(SDLK_RETURN, SDL_KEYDOWN));
        play::game_frame();
        hashes.push_back(screen_hash());
    }
    for (unsigned char b : world_bytes())
        hashes.push_back(b);
    hashes.push_back(uint64_t(std::rand()));
    return hashes;
}

}  // namespace

TEST_F(NewGamePlay, AGameStartedWithNIsTheGameStartGives)
{
    const std::vector<uint64_t> by_start = play_after(mouse_button_event(240, 185, SDL_BUTTON_LEFT,
                                                                          SDL_MOUSEBUTTONDOWN));
    EXPECT_EQ(play::level, 1);
    const std::vector<uint64_t> by_n = play_after(key_event(SDLK_n, SDL_KEYDOWN));
    EXPECT_EQ(by_n, by_start);
    use_settings("new_game = button 5\n");
    const std::vector<uint64_t> by_button = play_after(joy_button_event(5, SDL_JOYBUTTONDOWN));
    shardfield::reset_settings();
    EXPECT_EQ(by_button, by_start);
    // Continuing is another game: the test can tell them apart.
    const std::vector<uint64_t> continued = play_after(key_event(SDLK_BACKSPACE, SDL_KEYDOWN));
    EXPECT_NE(continued, by_start);
}

// The title screen's inputs: keys, joystick, window close and the two mouse boxes, taken
// through the real event queue, and the frame loop that ends after the frame of the input.
#include "play/play_fixture.h"
#include "title_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// One row of the box test: a single left press at (x, y), with the pending flag going in and the
// two results expected after one frame.
struct Click {
    int x, y;
    int pending;       // game_pending before the frame
    bool done;         // the call ends
    int pending_after; // game_pending after the frame
};

}  // namespace

TEST_F(TitleTest, MouseBoxesAtTheirEdges)
{
    // Both boxes include their edge pixels, so each edge is tried on the last point that counts
    // and one pixel beyond: x 265 starts a game, x 266 leaves the title running. The two boxes
    // differ on game_pending: START works at 0 or 1 and leaves 0, while CONTINUE works only at 1
    // and keeps it.
    const Click clicks[] = {
        // START box: x 215..265, y 180..195; starts a new game.
        {265, 195, 1, true, 0},
        {215, 180, 1, true, 0},
        {240, 185, 0, true, 0},
        {266, 190, 1, false, 1},
        {214, 185, 1, false, 1},
        {240, 179, 1, false, 1},
        {240, 196, 1, false, 1},
        // CONTINUE box: x 200..280, y 200..215; only while a game is pending.
        {200, 200, 1, true, 1},
        {280, 215, 1, true, 1},
        {281, 210, 1, false, 1},
        {199, 205, 1, false, 1},
        {240, 199, 1, false, 1},
        {240, 216, 1, false, 1},
        {200, 200, 0, false, 0},
        {280, 215, 0, false, 0},
    };
    for (const Click &c : clicks) {
        SCOPED_TRACE(::testing::Message() << "click (" << c.x << ", " << c.y
                                          << ") pending " << c.pending);
        std::srand(11);
        title::begin_title();
        // Set anew for each row, because a START row leaves 0 behind and the next row may need 1.
        play::game_pending = c.pending;
        push_click(c.x, c.y);
        title::title_frame();
        EXPECT_EQ(title::title_done(), c.done);
        EXPECT_EQ(title::title_quit(), 0);
        EXPECT_EQ(play::game_pending, c.pending_after);
    }
}

TEST_F(TitleTest, AnyMouseButtonCountsButReleasesDoNot)
{
    title::begin_title();
    play::game_pending = 1;
    // One release in each box, with a game pending so that CONTINUE is open too; a release taken
    // as a press would end the call.
    push_click(240, 185, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONUP);
    push_click(240, 205, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONUP);
    title::title_frame();
    EXPECT_FALSE(title::title_done());
    EXPECT_EQ(play::game_pending, 1);

    // No new begin_title() here: the same call is still running after the ignored releases, with
    // the game still pending.
    push_click(240, 205, SDL_BUTTON_RIGHT);
    title::title_frame();
    EXPECT_TRUE(title::title_done());
    EXPECT_EQ(play::game_pending, 1);

    // The right click ended the last call, so a new one has to begin before the middle button can
    // be judged.
    title::begin_title();
    push_click(240, 185, SDL_BUTTON_MIDDLE);
    title::title_frame();
    EXPECT_TRUE(title::title_done());
    EXPECT_EQ(play::game_pending, 0);
}

TEST_F(TitleTest, KeysJoystickAndWindowClose)
{
    // A row holds its input as a captureless lambda, which converts to the plain function pointer
    // push.
    struct Case {
        const char *what;
        void (*push)();
        bool done;
        int quit;
    };
    // Ending and quitting are checked apart: Tab and window close give done with quit 1, while the
    // inputs that play give done with quit 0.
    const Case cases[] = {
        {"tab", [] { push_key(SDLK_TAB); }, true, 1},
        {"backspace", [] { push_key(SDLK_BACKSPACE); }, true, 0},
        {"joystick button", [] { push_type(SDL_JOYBUTTONDOWN); }, true, 0},
        {"window close", [] { push_type(SDL_QUIT); }, true, 1},
        {"return", [] { push_key(SDLK_RETURN); }, true, 0},
        {"keypad enter", [] { push_key(SDLK_KP_ENTER); }, true, 0},
        {"space", [] { push_key(SDLK_SPACE); }, true, 0},
        {"alt+return switches full screen and does not play",
         [] { push_key(SDLK_RETURN, SDL_KEYDOWN, KMOD_LALT); }, false, 0},
        {"right alt+keypad enter", [] { push_key(SDLK_KP_ENTER, SDL_KEYDOWN, KMOD_RALT); },
         false, 0},
        {"f11", [] { push_key(SDLK_F11); }, false, 0},
        {"p", [] { push_key(SDLK_p); }, false, 0},
        {"return released", [] { push_key(SDLK_RETURN, SDL_KEYUP); }, false, 0},
        {"escape", [] { push_key(SDLK_ESCAPE); }, false, 0},
        {"tab released", [] { push_key(SDLK_TAB, SDL_KEYUP); }, false, 0},
        {"joystick button released", [] { push_type(SDL_JOYBUTTONUP); }, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the result of the row before: Tab leaves quit at 1, and the Backspace row after
        // it expects 0.
        title::begin_title();
        play::game_pending = 1;
        c.push();
        title::title_frame();
        EXPECT_EQ(title::title_done(), c.done);
        EXPECT_EQ(title::title_quit(), c.quit);
        EXPECT_EQ(play::game_pending, 1) << "only START clears the pending game";
    }
}

// Events after the one that ends the call are still taken, and their effects add up.
TEST_F(TitleTest, EveryQueuedEventIsTakenAndEffectsAddUp)
{
    title::begin_title();
    play::game_pending = 1;
    push_click(240, 185);  // START
    push_key(SDLK_TAB);
    title::title_frame();
    EXPECT_TRUE(title::title_done());
    EXPECT_EQ(title::title_quit(), 1);
    EXPECT_EQ(play::game_pending, 0) << "the state is written without the game";

    // The same mix the other way round: Backspace ends the call first, yet the START click queued
    // behind it still takes game_pending from 1 to 0.
    title::begin_title();
    play::game_pending = 1;
    push_key(SDLK_BACKSPACE);
    push_click(240, 185);
    title::title_frame();
    EXPECT_TRUE(title::title_done());
    EXPECT_EQ(title::title_quit(), 0);
    EXPECT_EQ(play::game_pending, 0);

    title::begin_title();
    push_type(SDL_QUIT);
    push_key(SDLK_BACKSPACE);
    title::title_frame();
    EXPECT_EQ(title::title_quit(), 1) << "a later key does not undo the quit";
}

// The frame in which the input arrives is completed: the letters move and the frame
// number counts it.
TEST_F(TitleTest, TheFrameOfTheInputIsCompleted)
{
    // The letters start at rest, so a vx of -1 after the frame can only come from an update made
    // in that frame.
    flying_start();
    push_key(SDLK_BACKSPACE);
    title::title_frame();
    EXPECT_TRUE(title::title_done());
    EXPECT_EQ(title::frame, 1);
    EXPECT_EQ(title::letters[0].vx, -1) << "letters updated in the last frame";
    EXPECT_EQ(title::outline.rotation, 2);
}

TEST_F(TitleTest, BackspaceInTheFirstFrameLeavesAfterThatFrame)
{
    std::srand(3);
    play::game_pending = 1;
    // Queued before title() is called, since that call runs the whole loop and returns only when
    // it ends; the first frame finds the key waiting.
    push_key(SDLK_BACKSPACE);
    const Uint32 start = SDL_GetTicks();
    EXPECT_EQ(title::title(), 0);
    const Uint32 spent = SDL_GetTicks() - start;
    EXPECT_EQ(title::frame, 1);
    EXPECT_LT(title::letters_home, title::logo_length) << "credit lines never shown";
    EXPECT_EQ(play::game_pending, 1);
    // SDL_GetTicks() counts whole milliseconds, so the bound sits one below the 20 ms pace.
    EXPECT_GE(spent, 19u) << "the frame is paced to 20 ms";
}

TEST_F(TitleTest, WindowCloseMakesTitleReturnQuit)
{
    // The frame count of 1 shows that the closing frame is also completed before title() returns
    // 1.
    push_type(SDL_QUIT);
    EXPECT_EQ(title::title(), 1);
    EXPECT_EQ(title::frame, 1);
}

namespace {
int tables_shown = 0;
}  // namespace

// H is the score table's key: the title hands over to whatever the program set and takes
// no notice of the key itself; nothing set, nothing happens. Either way the frames are
// the ones the title draws without H.
TEST_F(TitleTest, HShowsTheScoreTableAndChangesNothingOfTheTitle)
{
    const auto frames = [&](bool with_h) {
        std::srand(7);
        title::begin_title();
        std::vector<uint64_t> seen;
        for (int f = 0; f < 60; ++f) {
            if (with_h && f % 10 == 3)
                push_key(SDLK_h);
            title::title_frame();
            EXPECT_FALSE(title::title_done());
            seen.push_back(screen_hash());
        }
        seen.push_back(uint64_t(std::rand()));
        return seen;
    };
    const std::vector<uint64_t> plain = frames(false);
    EXPECT_EQ(frames(true), plain);
    tables_shown = 0;
    title::set_score_table_hook([] { ++tables_shown; });
    EXPECT_EQ(frames(true), plain);
    title::set_score_table_hook(nullptr);
    EXPECT_EQ(tables_shown, 6);
}

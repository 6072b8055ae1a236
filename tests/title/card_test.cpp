// The controls card on the title screen: F1 or Escape opens it over the title, which stands
// still under it; the next key, button or click closes it and does nothing else, and the
// title goes on as if it had never been there.
#include "title_fixture.h"

#include "play/controls_card.h"
#include "shardfield/settings.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

class TitleCardTest : public TitleTest {
protected:
    void TearDown() override
    {
        play::close_card();
        shardfield::reset_settings();
        TitleTest::TearDown();
    }
};

}  // namespace

TEST_F(TitleCardTest, OpensOnF1OrEscapeAndTheTitleStandsStillUnderIt)
{
    struct Case {
        SDLKey opening;
        SDL_Event closing;
    };
    const Case cases[] = {
        {SDLK_F1, key_event(SDLK_BACKSPACE, SDL_KEYDOWN)},
        {SDLK_ESCAPE, key_event(SDLK_TAB, SDL_KEYDOWN)},
        {SDLK_ESCAPE, key_event(SDLK_n, SDL_KEYDOWN)},
        {SDLK_F1, joy_button_event(3, SDL_JOYBUTTONDOWN)},
        {SDLK_F1, mouse_button_event(240, 185, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN)},
    };
    play::game_pending = 1;
    // The title without the card: 30 frames.
    std::srand(3);
    title::begin_title();
    for (int i = 0; i < 30; ++i)
        title::title_frame();
    const std::vector<Uint32> unseen = pixels_of(render::screen);
    const int unseen_draw = std::rand();

    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(int(c.opening)) + " then event " +
                     std::to_string(int(c.closing.type)));
        std::srand(3);
        title::begin_title();
        for (int i = 0; i < 19; ++i)
            title::title_frame();
        const std::vector<Uint32> plain = pixels_of(render::screen);
        push_key(c.opening);
        EXPECT_TRUE(title::title_frame()) << "the frame of the key, with the card over it";
        EXPECT_EQ(play::card_open, 1);
        const int frame = title::frame;
        EXPECT_NE(pixels_of(render::screen), plain);
        title::title_frame_shown();
        const std::vector<Uint32> under = pixels_of(render::screen);
        for (int i = 0; i < 10; ++i)
            EXPECT_FALSE(title::title_frame()) << "nothing moves under the card";
        EXPECT_EQ(title::frame, frame);
        EXPECT_EQ(pixels_of(render::screen), under);

        ASSERT_TRUE(push_event(c.closing));
        title::title_frame();
        EXPECT_EQ(play::card_open, 0);
        EXPECT_FALSE(title::title_done()) << "the closing input does nothing else";
        EXPECT_EQ(play::game_pending, 1);
        for (int i = 0; i < 10; ++i)
            title::title_frame();
        EXPECT_EQ(title::frame, 30);
        EXPECT_EQ(pixels_of(render::screen), unseen);
        EXPECT_EQ(std::rand(), unseen_draw);
    }
}

// Escape given to an action of the title's takes it from the card; the window's close still
// quits with the card open.
TEST_F(TitleCardTest, EscapeOfTheNewGameIsNoLongerTheCards)
{
    FILE *out = std::fopen("/dev/null", "w");
    EXPECT_EQ(shardfield::read_settings_text("test.ini", "back_to_title = tab\nnew_game = escape\n", out), 0);
    std::fclose(out);
    play::game_pending = 1;
    title::begin_title();
    push_key(SDLK_ESCAPE);
    title::title_frame();
    EXPECT_EQ(play::card_open, 0);
    EXPECT_TRUE(title::title_done());
    EXPECT_EQ(play::game_pending, 0);

    title::begin_title();
    push_key(SDLK_F1);
    title::title_frame();
    push_type(SDL_QUIT);
    title::title_frame();
    EXPECT_TRUE(title::title_done());
    EXPECT_EQ(title::title_quit(), 1);
}

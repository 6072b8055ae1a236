// The play overlay on pixels: score and level digits, life icons, the lost ship's icon,
// the zooming message and the game-over text.
#include "play/game.h"
#include "play/overlay.h"
#include "play/world.h"
#include "play_fixture.h"

#include <cstdlib>
#include <cstring>

using namespace play;

namespace {

class OverlayTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        score = 0;
        level = 1;
        lives = 0;
        player_alive = 1;
        player_die_timer = 0;
        text_zoom = 0;
        frame_count = 1;
    }
    Uint32 white() const { return mapped(255, 255, 255); }
};

}  // namespace

TEST_F(OverlayTest, ScoreHasSixDigitsAtLeastAndStandsBoldAtTheTopLeft)
{
    score = 120;
    draw_overlay();
    // Pens at 3 + 17 i; a 0 has a left stem over its whole height, a 1 only a right stem.
    for (int i : {0, 1, 2, 5}) {
        EXPECT_EQ(pixel(3 + 17 * i, 10), white()) << i;
        EXPECT_EQ(pixel(4 + 17 * i, 24), white()) << i;  // the bold copy, one pixel over
    }
    EXPECT_EQ(pixel(3 + 17 * 3, 10), background());
    EXPECT_EQ(pixel(3 + 17 * 3 + 14, 10), white());
    EXPECT_EQ(pixel(3 + 17 * 4, 10), background());  // a 2: no upper left stem
    EXPECT_EQ(pixel(3 + 17 * 4, 24), white());
    EXPECT_EQ(drawn_in(3 + 17 * 6, 3, 200, 40), 0);

    fill(bg_r, bg_g, bg_b);
    score = 1234567;
    draw_overlay();
    EXPECT_EQ(pixel(3 + 17 * 6 + 14, 10), white());  // the seventh digit, a 7
}

TEST_F(OverlayTest, LevelNumberAtTheTopMiddle)
{
    level = 1;
    draw_overlay();
    EXPECT_EQ(pixel(247, 10), white());
    EXPECT_EQ(pixel(248, 10), white());
    EXPECT_EQ(pixel(233, 10), background());
}

TEST_F(OverlayTest, OneIconPerLifeFromTheRight)
{
    for (int count : {0, 1, 7}) {
        fill(bg_r, bg_g, bg_b);
        lives = count;
        draw_overlay();
        // Each icon's nose, 16 pixels above its centre at y 20.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(pixel(470 - 10 * i, 4) == white(), i < count) << count << " " << i;
        if (count == 0) {
            EXPECT_EQ(drawn_in(380, 0, 479, 40), 0);
        }
    }
}

TEST_F(OverlayTest, TheLostShipsIconShrinksOverItsLastThirtyFrames)
{
    struct Case { int lives, timer, nose_x, nose_y; };
    const Case cases[] = {
        {2, 30, 450, 4},  // one slot left of the two remaining icons, full size
        {2, 100, 450, 4},
        {2, 15, 450, 12}, // radius 16 * 15 / 30 = 8
        {0, 100, 470, 4}, // after the last crash, in the first slot
    };
    for (const Case &c : cases) {
        fill(bg_r, bg_g, bg_b);
        lives = c.lives;
        player_alive = 0;
        player_die_timer = c.timer;
        draw_overlay();
        EXPECT_EQ(pixel(c.nose_x, c.nose_y), white()) << c.timer;
        if (c.nose_y != 4) {
            EXPECT_EQ(pixel(c.nose_x, 4), background());
        }
    }
    fill(bg_r, bg_g, bg_b);
    lives = 2;
    player_die_timer = 0;  // a refused respawn: no icon
    draw_overlay();
    EXPECT_EQ(pixel(450, 4), background());
    EXPECT_EQ(pixel(450, 12), background());
}

TEST_F(OverlayTest, TheMessageZoomsInRedThatDarkensAsItShrinks)
{
    struct Case { const char *text; int frame, zoom, left, top, red; };
    const Case cases[] = {
        {"LEVEL 1", 1, 40, 100, 116, 240},
        {"EXTRA LIFE", 1, 40, 40, 116, 240},
        {"LEVEL 1", 2, 39, 103, 116, 234},  // even frame: shrunk before it is drawn
        {"LEVEL 12", 3, 20, 160, 126, 120},
    };
    for (const Case &c : cases) {
        fill(bg_r, bg_g, bg_b);
        std::strcpy(zoom_str, c.text);
        text_zoom = 40;
        if (c.frame == 3)
            text_zoom = 20;
        frame_count = c.frame;
        draw_overlay();
        EXPECT_EQ(text_zoom, c.zoom);
        // L and E both have a left stem over their whole height.
        EXPECT_EQ(pixel(c.left, c.top + c.zoom), mapped(c.red, 0, 0)) << c.text << c.zoom;
        EXPECT_EQ(pixel(c.left - 1, c.top + c.zoom), background());
    }

    // The last decrement draws it once more at size 0, in black; then it is gone.
    fill(bg_r, bg_g, bg_b);
    std::strcpy(zoom_str, "LEVEL 1");
    text_zoom = 1;
    frame_count = 4;
    draw_overlay();
    EXPECT_EQ(text_zoom, 0);
    EXPECT_EQ(pixel(240, 136), mapped(0, 0, 0));
    fill(bg_r, bg_g, bg_b);
    draw_overlay();
    EXPECT_EQ(drawn_in(200, 100, 300, 200), 0);
}

TEST_F(OverlayTest, GameOverShrinksInRandomColoursThenStandsStillInWhite)
{
    struct Case { int timer, stem_x, stem_y; bool random; };
    const Case cases[] = {
        {100, 270, 150, true},  // at x -210: its left stem shows through the wrap at 270
        {20, 150, 140, true},
        {15, 172, 140, true},
        {14, 177, 140, false},
        {1, 177, 140, false},
    };
    for (const Case &c : cases) {
        fill(bg_r, bg_g, bg_b);
        lives = 0;
        player_alive = 0;
        player_die_timer = c.timer;
        srand(c.timer);
        draw_overlay();
        Uint32 want = white();
        if (c.random) {
            srand(c.timer);
            const int r = rand() % 255;
            const int g = rand() % 255;
            const int b = rand() % 255;
            want = mapped(r, g, b);
        }
        EXPECT_EQ(pixel(c.stem_x, c.stem_y), want) << c.timer;
        EXPECT_EQ(pixel(c.stem_x - 1, c.stem_y), background()) << c.timer;
    }

    fill(bg_r, bg_g, bg_b);
    lives = 1;  // lives left: no game-over text
    player_die_timer = 14;
    draw_overlay();
    EXPECT_EQ(pixel(177, 140), background());
}

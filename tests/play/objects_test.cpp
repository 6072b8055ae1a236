// Drawing of bullets and debris, and the debris lifetime: the random sparks drawn in the
// documented order, the streaks one frame's travel long.
#include "play/game.h"
#include "play/objects.h"
#include "play/world.h"
#include "play_fixture.h"
#include "render/line.h"
#include "render/target.h"

#include <cstdlib>
#include <cstring>
#include <vector>

using namespace play;
using render::color_type;
using render::mkcolor;

namespace {

std::vector<Uint8> screen_copy()
{
    const SDL_Surface *s = render::screen;
    const auto *p = static_cast<const Uint8 *>(s->pixels);
    return std::vector<Uint8>(p, p + s->pitch * s->h);
}

// One table line: first end (x1 offsets), colours, second end, as the sparks draw them.
struct spark {
    int x1, y1, x2, y2;
    color_type c1, c2;
};

spark draw_spark(int cx, int cy, bool mirrored, int spread, int base)
{
    spark s{};
    const int a = rand() % spread;
    const int b = rand() % spread;
    const int r1 = 128 * (rand() % 3) + base;
    const int g1 = 128 * (rand() % 3) + base;
    const int b1 = 128 * (rand() % 3) + base;
    const int c = rand() % spread;
    const int d = rand() % spread;
    const int r2 = 128 * (rand() % 3) + base;
    const int g2 = 128 * (rand() % 3) + base;
    const int b2 = 128 * (rand() % 3) + base;
    s.x1 = mirrored ? cx + a : cx - a;
    s.y1 = cy - b;
    s.x2 = mirrored ? cx - c : cx + c;
    s.y2 = cy + d;
    s.c1 = mkcolor(r1, g1, b1);
    s.c2 = mkcolor(r2, g2, b2);
    return s;
}

}  // namespace

TEST_F(PlayTest, ABulletIsTwoSparksWithTenRandomValuesPerLine)
{
    bullets[0] = bullet_type{10, 300, 200, 3, -2};
    for (int i = 1; i < max_bullets; ++i)
        bullets[i] = bullet_type{-1, 100, 100, 0, 0};  // spent: not drawn, draws no values
    for (unsigned seed : {1u, 2u, 3u}) {
        fill(bg_r, bg_g, bg_b);
        srand(seed);
        draw_bullets();
        const int after = rand();
        const auto drawn = screen_copy();

        fill(bg_r, bg_g, bg_b);
        srand(seed);
        const int tx = 300 - 2 * 3, ty = 200 + 2 * 2;  // where it was two frames ago
        const spark l1 = draw_spark(tx, ty, false, 3, 0);
        const spark l2 = draw_spark(tx, ty, true, 3, 0);
        const spark l3 = draw_spark(300, 200, false, 5, 64);
        const spark l4 = draw_spark(300, 200, true, 5, 64);
        EXPECT_EQ(after, rand());
        render::draw_line(l1.x1, l1.y1, l1.c1, l1.x2, l1.y2, l1.c2);
        render::draw_line(l2.x1, l2.y1, l2.c1, l2.x2, l2.y2, l2.c2);
        render::draw_thick_line(l3.x1, l3.y1, l3.c1, l3.x2, l3.y2, l3.c2);
        render::draw_thick_line(l4.x1, l4.y1, l4.c1, l4.x2, l4.y2, l4.c2);
        EXPECT_TRUE(drawn == screen_copy()) << seed;
        EXPECT_GT(drawn_in(290, 190, 310, 210), 0);
    }
}

TEST_F(PlayTest, DebrisIsAWhiteStreakOfOneFramesTravel)
{
    bits[0] = bit_type{5, 100, 100, 4, 0};
    bits[1] = bit_type{0, 200, 100, 4, 0};  // expired
    draw_debris();
    EXPECT_EQ(pixel(100, 100), mapped(255, 255, 255));
    EXPECT_EQ(pixel(103, 100), mapped(255, 255, 255));
    EXPECT_EQ(pixel(104, 100), background());  // a line's far end is not drawn
    EXPECT_EQ(drawn_in(195, 95, 210, 105), 0);
}

TEST_F(PlayTest, DebrisMovesSixteenFramesAndShowsInFifteen)
{
    add_bit(300, -3, 1, 0);  // spawned just above the playfield
    frames(1);
    EXPECT_EQ(bits[0].timer, 15);
    EXPECT_EQ(bits[0].y, 269);  // wrapped in before it is first drawn
    EXPECT_GT(drawn_in(298, 265, 305, 271), 0);
    frames(14);
    EXPECT_EQ(bits[0].timer, 1);
    EXPECT_EQ(bits[0].x, 315);
    EXPECT_GT(drawn_in(312, 265, 320, 271), 0);
    frames(1);
    EXPECT_EQ(bits[0].timer, 0);
    EXPECT_EQ(bits[0].x, 316);
    EXPECT_EQ(drawn_in(290, 260, 330, 271), 0);
    frames(1);
    EXPECT_EQ(bits[0].x, 316);
}

TEST_F(PlayTest, AFullDebrisPoolTakesNoSprayUntilParticlesExpire)
{
    place(0, 240, 136, 1);  // the crash sprays 50
    frames(1);
    for (const auto &b : bits)
        EXPECT_EQ(b.timer, 15);
    player_die_timer = 500;  // keep the ship away meanwhile
    place(0, 300, 60, 2);
    bullets[0] = bullet_type{10, 300, 60, 0, 0};
    frames(1);
    EXPECT_EQ(asteroids[0].alive, 0);
    for (const auto &b : bits)
        EXPECT_EQ(b.timer, 14);  // no slot was free for the hit's spray
}

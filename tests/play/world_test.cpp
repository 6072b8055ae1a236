// The world operations: spawns and full pools, scoring and the extra life, hurting and
// splitting asteroids, level layout. Expected values come from drawing rand() in the
// documented order after the same seed.
#include "play/world.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>

using namespace play;

namespace {

// The world lives in globals shared by the tests, so SetUp puts back empty pools, a zero score,
// three lives, level 1 and no message before each one. It leaves the random generator alone: a
// test that predicts drawn values has to call srand itself.
class WorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        bullets = {};
        asteroids = {};
        bits = {};
        score = 0;
        lives = 3;
        level = 1;
        text_zoom = 0;
        zoom_str[0] = '\0';
    }

    // Counts every nonzero alive flag, not just 1, and looks through the whole pool because live
    // asteroids may have gaps between them.
    static int live_count()
    {
        int n = 0;
        for (const auto &a : asteroids)
            n += a.alive != 0;
        return n;
    }

    // A bit is live only while its timer is above zero, so a negative timer counts as free, just
    // like zero.
    static int bit_count()
    {
        int n = 0;
        for (const auto &b : bits)
            n += b.timer > 0;
        return n;
    }
};

// What add_asteroid draws after its xm is settled: spin, angle, then six vertices.
struct drawn_asteroid {
    int angle, angle_m;
    render::shape_type shape[6];
};

// Consumes 14 rand() values per asteroid, in the order add_asteroid uses them; swapping two lines
// here would shift every later expectation. The spin lies in -3..2. Vertex k gets an angle in
// 60k..60k+39, so k = 2 gives 120..159 and the vertices stay in ascending order.
drawn_asteroid draw_asteroid_values()
{
    drawn_asteroid d{};
    d.angle = rand() % 360;
    d.angle_m = rand() % 6 - 3;
    for (int k = 0; k < 6; ++k) {
        d.shape[k].radius = rand() % 3;
        d.shape[k].angle = 60 * k + rand() % 40;
    }
    return d;
}

void expect_asteroid(const asteroid_type &a, int x, int y, int xm, int ym, int size,
                     const drawn_asteroid &d)
{
    EXPECT_EQ(a.alive, 1);
    EXPECT_EQ(a.x, x);
    EXPECT_EQ(a.y, y);
    EXPECT_EQ(a.xm, xm);
    EXPECT_EQ(a.ym, ym);
    EXPECT_EQ(a.size, size);
    EXPECT_EQ(a.angle, d.angle);
    EXPECT_EQ(a.angle_m, d.angle_m);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(a.shape[k].radius, d.shape[k].radius) << k;
        EXPECT_EQ(a.shape[k].angle, d.shape[k].angle) << k;
    }
}

}  // namespace

// Right shifts round down, so -17 >> 4 is -2 where a division would give -1. The vertical part is
// negated after its shift: at 135 degrees 3920 >> 10 = 3 becomes -3, while negating first would
// give -4.
TEST_F(WorldTest, BulletVelocityIsHeadingPlusShipSpeedInWholePixels)
{
    struct Case { int angle, ship_xm, ship_ym, xm, ym; };
    const Case cases[] = {
        {90, 0, 0, 0, -5},     // straight up
        {0, 33, -17, 7, -2},   // 5 right plus 33 >> 4 = 2; -17 >> 4 = -2
        {180, 0, 0, -5, 0},
        {135, 0, 0, -4, -3},   // cos -685: -3425 >> 10 = -4; sin 784: 3920 >> 10 = 3
        {359, -1, 15, 3, 1},   // cos 1014: 4, plus -1 >> 4 = -1; sin -177: 0 - (-885 >> 10)
    };
    for (const Case &c : cases) {
        // Emptying the pool makes every case land in slot 0, where the checks look.
        bullets = {};
        add_bullet(100, 50, c.angle, c.ship_xm, c.ship_ym);
        EXPECT_EQ(bullets[0].timer, 50);
        EXPECT_EQ(bullets[0].x, 100);
        EXPECT_EQ(bullets[0].y, 50);
        EXPECT_EQ(bullets[0].xm, c.xm) << c.angle;
        EXPECT_EQ(bullets[0].ym, c.ym) << c.angle;
    }
}

TEST_F(WorldTest, SpawnsTakeTheLowestFreeSlotAndAFullPoolDropsTheEntry)
{
    for (int i = 0; i < max_bullets; ++i)
        add_bullet(i, 0, 0, 0, 0);
    // One bullet too many: 99 must not turn up in any slot, so the x values still equal their
    // indices.
    add_bullet(99, 0, 0, 0, 0);
    for (int i = 0; i < max_bullets; ++i)
        EXPECT_EQ(bullets[i].x, i);

    // Both slots are free, since zero and negative timers count alike. The new bullet must take
    // slot 1, the lower one, and slot 3 keeps its old x.
    bullets[3].timer = 0;   // run out
    bullets[1].timer = -4;  // long gone
    add_bullet(77, 0, 0, 0, 0);
    EXPECT_EQ(bullets[1].x, 77);
    EXPECT_EQ(bullets[3].x, 3);

    for (int i = 0; i < max_bits; ++i)
        add_bit(i, 1, 2, 3);
    add_bit(999, 1, 2, 3);
    EXPECT_EQ(bits[max_bits - 1].x, max_bits - 1);
    EXPECT_EQ(bits[0].timer, 16);
    bits[7].timer = 0;
    add_bit(555, 6, 7, 8);
    EXPECT_EQ(bits[7].x, 555);
    EXPECT_EQ(bits[7].ym, 8);
}

TEST_F(WorldTest, AsteroidDrawsItsSpinAndOutlineAndNeverStandsStillSideways)
{
    srand(42);
    add_asteroid(10, 20, 0, 0, 3);
    add_asteroid(30, 40, -2, 5, 2);

    // Replays the same seed by hand. The first asteroid was given xm 0, which is drawn again until
    // it is nonzero, so the number of draws varies with the seed. The second has xm -2 and draws
    // no speed. A ym of 0 is kept as given.
    srand(42);
    int xm = 0;
    while (xm == 0)
        xm = rand() % 3 - 1;
    const drawn_asteroid first = draw_asteroid_values();
    const drawn_asteroid second = draw_asteroid_values();
    expect_asteroid(asteroids[0], 10, 20, xm, 0, 3, first);
    expect_asteroid(asteroids[1], 30, 40, -2, 5, 2, second);
    EXPECT_TRUE(asteroids[0].xm == -1 || asteroids[0].xm == 1);
    for (const auto &a : {asteroids[0], asteroids[1]}) {
        EXPECT_GE(a.angle_m, -3);
        EXPECT_LE(a.angle_m, 2);
    }
}

TEST_F(WorldTest, AFullAsteroidPoolStillDrawsTheReplacementForAZeroSpeed)
{
    for (auto &a : asteroids)
        a.alive = 1;
    const auto before = asteroids;
    srand(9);
    add_asteroid(1, 2, 0, 0, 2);
    // Taking the next value shows how far add_asteroid moved the generator. It matches the replay
    // only if the speed was drawn before the search for a free slot and the spin and outline were
    // not drawn at all.
    const int next = rand();

    srand(9);
    int xm = 0;
    while (xm == 0)
        xm = rand() % 3 - 1;
    EXPECT_EQ(next, rand());  // the replacement drew, nothing else did
    EXPECT_EQ(std::memcmp(&before, &asteroids, sizeof before), 0);
}

TEST_F(WorldTest, AnExtraLifeComesWithEveryTenThousandPoints)
{
    // A life is due when score / 10000 grows: 9990 + 20 goes from 0 to 1, and 19999 + 1 reaches
    // 20000 exactly, which counts.
    struct Case { int before, points, lives_gained; bool message; };
    const Case cases[] = {
        {9990, 20, 1, true},
        {10010, 50, 0, false},
        {19999, 1, 1, true},
        {0, 30000, 1, true},  // at most one life per call
        {9999, 0, 0, false},
    };
    for (const Case &c : cases) {
        score = c.before;
        lives = 3;
        text_zoom = 0;
        // An old message lets the cases without a new life show that add_score leaves the text
        // alone.
        std::strcpy(zoom_str, "LEVEL 4");
        add_score(c.points);
        EXPECT_EQ(score, c.before + c.points);
        EXPECT_EQ(lives, 3 + c.lives_gained) << c.before;
        if (c.message) {
            EXPECT_STREQ(zoom_str, "EXTRA LIFE");
            EXPECT_EQ(text_zoom, 40);
        } else {
            EXPECT_STREQ(zoom_str, "LEVEL 4");
            EXPECT_EQ(text_zoom, 0);
        }
    }
}

TEST_F(WorldTest, ScoreNearTheIntLimitStaysDefined)
{
    // The plain sum would be 95 above INT_MAX, so the score has to stop at the limit.
    score = INT_MAX - 5;
    lives = INT_MAX;
    add_score(100);
    EXPECT_EQ(score, INT_MAX);
    EXPECT_EQ(lives, INT_MAX);
}

TEST_F(WorldTest, HurtScoresBySizeAndSplitsAllButTheSmallest)
{
    struct Case { int size, points, children; };
    // The points fit 100 / (size + 1) in whole numbers: size 2 gives 100 / 3 = 33.
    const Case cases[] = {{1, 50, 0}, {2, 33, 2}, {3, 25, 2}, {4, 20, 2}};
    for (const Case &c : cases) {
        asteroids = {};
        score = 0;
        // With the parent in slot 5 the children take slots 0 and 1, so its own slot can be
        // checked as empty. The last argument of the call below is the number of debris bits, none
        // here.
        asteroids[5] = asteroid_type{1, c.size, 200, 100, 3, -6, 0, 0, {}};
        hurt_asteroid(5, 4, 1, 0);
        EXPECT_EQ(score, c.points) << c.size;
        EXPECT_EQ(asteroids[5].alive, 0);
        EXPECT_EQ(live_count(), c.children) << c.size;
        for (int i = 0; i < c.children; ++i) {
            EXPECT_EQ(asteroids[i].size, c.size - 1);
            EXPECT_EQ(asteroids[i].x, 200);
            EXPECT_EQ(asteroids[i].y, 100);
        }
        // Each child halves the combined speed on a different axis, which sends the two apart.
        if (c.children == 2) {
            EXPECT_EQ(asteroids[0].xm, 3);   // (3 + 4) / 2
            EXPECT_EQ(asteroids[0].ym, -5);  // -6 + 1
            EXPECT_EQ(asteroids[1].xm, 7);   // 3 + 4
            EXPECT_EQ(asteroids[1].ym, -2);  // -5 / 2, truncated towards zero
        }
    }
}

TEST_F(WorldTest, HurtSpraysDebrisFromTheSquareAroundTheCentre)
{
    asteroids[0] = asteroid_type{1, 2, 200, 100, 3, -6, 0, 0, {}};
    srand(5);
    hurt_asteroid(0, 4, 1, 6);

    // The children are created before the debris, so their draws come first. Their xm values, 3
    // and 7, are nonzero and cost no extra draw.
    srand(5);
    draw_asteroid_values();  // first child
    draw_asteroid_values();  // second child
    ASSERT_EQ(bit_count(), 6);
    for (int n = 0; n < 6; ++n) {
        const int bx = 200 - 20 + rand() % 20;
        const int by = 100 - 20 + rand() % 20;
        // 7 / 3 = 2 is added to a draw in -2..3, giving 0..5. Each bit draws x, y, xm and ym in
        // that order before the next one starts.
        const int bxm = rand() % 6 - 2 + (3 + 4) / 3;
        const int bym = rand() % 6 - 2 + (-6 + 1) / 3;  // -5 / 3 = -1
        EXPECT_EQ(bits[n].timer, 16);
        EXPECT_EQ(bits[n].x, bx) << n;
        EXPECT_EQ(bits[n].y, by) << n;
        EXPECT_EQ(bits[n].xm, bxm) << n;
        EXPECT_EQ(bits[n].ym, bym) << n;
    }
}

TEST_F(WorldTest, AFullPoolLeavesNoChildOrOnlyTheFirst)
{
    // The parent still holds its slot while the children look for one. With 20 live nothing is
    // free, so none appears. With 19 only slot 19 is free: the first child takes it and the second
    // is dropped, leaving 19 - 1 + 1 = 19.
    for (int live : {20, 19}) {
        asteroids = {};
        for (int i = 0; i < live; ++i)
            asteroids[i] = asteroid_type{1, 1, 10, 10, 1, 0, 0, 0, {}};
        asteroids[3] = asteroid_type{1, 3, 50, 60, 2, 2, 0, 0, {}};
        hurt_asteroid(3, 0, 0, 0);
        if (live == 20) {
            EXPECT_EQ(live_count(), 19);  // removed, no child
            EXPECT_EQ(asteroids[3].alive, 0);
        } else {
            EXPECT_EQ(live_count(), 19);  // removed, and the first child took the last slot
            EXPECT_EQ(asteroids[19].size, 2);
            EXPECT_EQ(asteroids[19].xm, 1);  // (2 + 0) / 2: the first child's speed
        }
    }
}

TEST_F(WorldTest, HurtWithDamagedValuesStaysDefined)
{
    // Sizes no game spawns: no division by zero, no overflow, no bad modulo.
    for (int size : {0, -1, -7, INT_MAX, INT_MIN}) {
        asteroids = {};
        bits = {};
        asteroids[0] = asteroid_type{1, size, INT_MAX, INT_MIN, INT_MAX, INT_MIN, 0, 0, {}};
        hurt_asteroid(0, INT_MAX, INT_MIN, 3);
        EXPECT_EQ(asteroids[0].alive, 0);
    }
    hurt_asteroid(-1, 0, 0, 3);  // no such slot: nothing happens
    // The valid slots end at max_asteroids - 1, so this is the first index past the pool.
    hurt_asteroid(max_asteroids, 0, 0, 3);
}

TEST_F(WorldTest, LevelsSpawnOneMoreAsteroidThanTheirNumberUpToTen)
{
    struct Case { int level, count; };
    // The count is level + 1 held within 0..10. For INT_MAX the limit has to apply before the
    // addition, which would overflow.
    const Case cases[] = {{1, 2}, {5, 6}, {9, 10}, {12, 10}, {0, 1}, {-1, 0}, {INT_MAX, 10}};
    for (const Case &c : cases) {
        level = c.level;
        // Leftovers from a previous level: reset_level has to clear them. Slot 15 lies above the
        // ten a level can fill, so an asteroid surviving there would make the live count one too
        // high.
        for (auto &b : bullets)
            b.timer = 30;
        for (auto &b : bits)
            b.timer = 9;
        asteroids[15].alive = 1;
        reset_level();
        EXPECT_EQ(live_count(), c.count) << c.level;
        for (int i = 0; i < c.count; ++i) {
            const auto &a = asteroids[i];
            // Asteroids start in a 40 pixel strip at the left or right edge, away from the middle
            // columns.
            EXPECT_TRUE((a.x >= 0 && a.x <= 39) || (a.x >= 440 && a.x <= 479)) << a.x;
            EXPECT_GE(a.y, 0);
            EXPECT_LT(a.y, 272);
            EXPECT_GE(a.size, 2);
            EXPECT_LE(a.size, 4);
        }
        for (const auto &b : bullets)
            EXPECT_EQ(b.timer, 0);
        for (const auto &b : bits)
            EXPECT_EQ(b.timer, 0);
        char expected[32];
        std::snprintf(expected, sizeof expected, "LEVEL %d", c.level);
        EXPECT_STREQ(zoom_str, expected);
        EXPECT_EQ(text_zoom, 40);
    }
}

TEST_F(WorldTest, LevelLayoutDrawsPositionSpeedAndSizeInOrder)
{
    level = 1;
    srand(77);
    reset_level();

    srand(77);
    for (int i = 0; i < 2; ++i) {
        // Position, speed and size are all drawn before add_asteroid runs. aym is a multiple of 4
        // in -16..16 and may be zero.
        const int strip = rand() % 40;
        const int side = rand() % 2;
        const int ay = rand() % 272;
        int axm = rand() % 9 - 4;
        const int aym = (rand() % 9) * 4 - 16;
        const int size = rand() % 3 + 2;
        // A zero axm is replaced inside add_asteroid, so these draws come after the size and give
        // only -1 or 1, not the wider -4..4.
        while (axm == 0)
            axm = rand() % 3 - 1;
        const drawn_asteroid d = draw_asteroid_values();
        expect_asteroid(asteroids[i], strip + side * 440, ay, axm, aym, size, d);
    }
}

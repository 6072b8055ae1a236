// The random start of a title call and the letter fly-in.
#include "title_fixture.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int home_y = title::logo_y;

bool same(const title::letter_type &a, const title::letter_type &b)
{
    return a.x == b.x && a.y == b.y && a.vx == b.vx && a.vy == b.vy;
}

}  // namespace

TEST(TitleSlots, TenSlotsFourteenPixelsApartCentredOnTheScreen)
{
    ASSERT_EQ(title::logo_length, 10);
    for (int i = 0; i < title::logo_length; ++i)
        EXPECT_EQ(title::slot_x(i), 170 + 14 * i) << i;
}

// Every start position of the screen, for every slot: the letter stays on the screen
// while it flies, keeps its speed within -4..4, and is caught within 82 updates at a
// place inside the 17 x 17 window around its slot.
TEST(TitleFlyIn, EveryStartIsCaughtWithin82FramesWithoutLeavingTheScreen)
{
    for (int i = 0; i < title::logo_length; ++i) {
        const int hx = title::slot_x(i);
        int worst = 0;
        int failures = 0;
        for (int x0 = 0; x0 < play::playfield_width; ++x0) {
            for (int y0 = 0; y0 < play::playfield_height; ++y0) {
                if (x0 == hx && y0 == home_y)
                    continue;
                title::letter_type letter{x0, y0, 0, 0};
                int frames = 0;
                bool caught = false;
                bool fault = false;
                while (!caught && frames < 82 && !fault) {
                    const title::letter_type before = letter;
                    caught = title::update_letter(letter, hx);
                    ++frames;
                    if (caught) {
                        // Caught where this step's move put it, inside the window.
                        const int mx = before.x + before.vx;
                        const int my = before.y + before.vy;
                        fault = mx < hx - 8 || mx > hx + 8 || my < home_y - 8 ||
                                my > home_y + 8 || !same(letter, {hx, home_y, 0, 0});
                    } else {
                        fault = letter.x < 0 || letter.x > 479 || letter.y < 0 ||
                                letter.y > 271 || letter.vx < -4 || letter.vx > 4 ||
                                letter.vy < -4 || letter.vy > 4;
                    }
                }
                if (!caught || fault) {
                    if (failures++ == 0)
                        ADD_FAILURE() << "slot " << i << ": start (" << x0 << ", " << y0
                                      << ") caught " << caught << " after " << frames
                                      << " frames at (" << letter.x << ", " << letter.y
                                      << ")";
                }
                worst = std::max(worst, frames);
            }
        }
        EXPECT_EQ(failures, 0) << "slot " << i;
        EXPECT_LE(worst, 82) << "slot " << i;
    }
}

// The snap window and the speeds it looks at (those after this step's steering).
TEST(TitleFlyIn, SnapWindowEdgesAndSpeeds)
{
    const int hx = title::slot_x(3);
    struct Case {
        title::letter_type start;
        bool caught;
        title::letter_type after;  // when not caught
    };
    const Case cases[] = {
        {{hx + 8, home_y, 0, 0}, true, {}},            // right edge of the window
        {{hx + 9, home_y, 0, 0}, false, {hx + 9, home_y, -1, 0}},
        {{hx - 8, home_y - 8, 0, 0}, true, {}},        // top-left corner
        {{hx - 9, home_y - 8, 0, 0}, false, {hx - 9, home_y - 8, 1, 1}},
        {{hx, home_y + 8, 0, 0}, true, {}},            // bottom edge
        {{hx, home_y + 9, 0, 0}, false, {hx, home_y + 9, 0, -1}},
        {{hx, home_y - 9, 0, 0}, false, {hx, home_y - 9, 0, 1}},
        // Moving in from outside: the move comes first, then the test.
        {{hx + 12, home_y, -4, 0}, true, {}},
        {{hx + 13, home_y - 12, -4, 4}, false, {hx + 9, home_y - 8, -4, 4}},
        // Inside the window but steered to rest this step: not caught yet ...
        {{hx, home_y, 1, 0}, false, {hx + 1, home_y, 0, 0}},
        // ... and caught in the next, when it starts to move back.
        {{hx + 1, home_y, 0, 0}, true, {}},
        // At the speed limit the letter does not speed up further.
        {{hx - 40, home_y, 4, 0}, false, {hx - 36, home_y, 4, 0}},
        {{hx + 40, home_y, -4, 0}, false, {hx + 36, home_y, -4, 0}},
        // Standing on the slot: nothing moves and it is not counted again.
        {{hx, home_y, 0, 0}, false, {hx, home_y, 0, 0}},
    };
    for (const Case &c : cases) {
        title::letter_type letter = c.start;
        const bool caught = title::update_letter(letter, hx);
        const auto &s = c.start;
        SCOPED_TRACE(::testing::Message() << "start (" << s.x - hx << ", " << s.y - home_y
                                          << ") speed (" << s.vx << ", " << s.vy << ")");
        EXPECT_EQ(caught, c.caught);
        const title::letter_type want = c.caught ? title::letter_type{hx, home_y, 0, 0}
                                                 : c.after;
        EXPECT_TRUE(same(letter, want)) << "at (" << letter.x - hx << ", "
                                        << letter.y - home_y << ") speed (" << letter.vx
                                        << ", " << letter.vy << ")";
    }
}

TEST(TitleStart, RandomStartDrawsLettersThenCentreThenDrift)
{
    for (unsigned seed : {1u, 7u, 12345u, 987654321u}) {
        std::srand(seed);
        int want_x[title::logo_length], want_y[title::logo_length];
        for (int i = 0; i < title::logo_length; ++i) {
            want_x[i] = std::rand() % 480;
            want_y[i] = std::rand() % 272;
        }
        const int cx = std::rand() % 480;
        const int cy = std::rand() % 272;
        const int dx = std::rand() % 4 + 2;
        const int dy = std::rand() % 10 - 5;
        const int next = std::rand();

        std::srand(seed);
        title::begin_title();
        SCOPED_TRACE(seed);
        for (int i = 0; i < title::logo_length; ++i)
            EXPECT_TRUE(same(title::letters[i], {want_x[i], want_y[i], 0, 0})) << i;
        EXPECT_EQ(title::outline.cx, cx);
        EXPECT_EQ(title::outline.cy, cy);
        EXPECT_EQ(title::outline.dx, dx);
        EXPECT_EQ(title::outline.dy, dy);
        EXPECT_EQ(title::outline.rotation, 0);
        EXPECT_EQ(title::outline.zoom, 40);
        EXPECT_EQ(std::rand(), next) << "the start draws exactly 24 values";
    }
}

TEST(TitleStart, EveryCallStartsAfresh)
{
    std::srand(5);
    title::begin_title();
    title::frame = 57;
    title::letters_home = 10;
    title::done = 1;
    title::quit = 1;
    title::outline.zoom = 3;
    const title::letter_type first = title::letters[0];

    title::begin_title();
    EXPECT_EQ(title::frame, 0);
    EXPECT_EQ(title::letters_home, 0);
    EXPECT_FALSE(title::title_done());
    EXPECT_EQ(title::title_quit(), 0);
    EXPECT_EQ(title::outline.zoom, 40);
    EXPECT_FALSE(same(title::letters[0], first)) << "new random positions";
}

// A letter whose random start is its slot has no speed and would never be caught; it
// counts as home from the start, and the logo still settles.
TEST_F(TitleTest, LetterStartingOnItsSlotCountsHomeAndTheLogoSettles)
{
    unsigned seed = 0;
    int on_slot = -1;
    for (unsigned s = 1; s < 5000000 && on_slot < 0; ++s) {
        std::srand(s);
        for (int i = 0; i < title::logo_length; ++i) {
            const int x = std::rand() % 480;
            const int y = std::rand() % 272;
            if (x == title::slot_x(i) && y == home_y && on_slot < 0) {
                on_slot = i;
                seed = s;
            }
        }
    }
    ASSERT_GE(on_slot, 0) << "no seed puts a letter on its slot";

    std::srand(seed);
    title::begin_title();
    EXPECT_EQ(title::letters_home, 1) << "seed " << seed << ", letter " << on_slot;
    int frames = 0;
    while (title::letters_home < title::logo_length && frames < 82) {
        title::title_frame();
        ++frames;
    }
    EXPECT_EQ(title::letters_home, title::logo_length);
    for (int i = 0; i < title::logo_length; ++i)
        EXPECT_TRUE(same(title::letters[i], {title::slot_x(i), home_y, 0, 0})) << i;
}

// Through the frame: all letters of a random start are home within 82 frames, and the
// count never passes ten.
TEST_F(TitleTest, RandomStartsSettleWithin82Frames)
{
    for (unsigned seed : {2u, 3u, 99u}) {
        std::srand(seed);
        title::begin_title();
        for (int f = 0; f < 82; ++f)
            title::title_frame();
        EXPECT_EQ(title::letters_home, title::logo_length) << seed;
        for (int f = 0; f < 5; ++f)
            title::title_frame();
        EXPECT_EQ(title::letters_home, title::logo_length) << seed;
    }
}

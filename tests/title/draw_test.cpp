// What a title frame draws: the logo in both phases, the credit lines and scores of the
// settled title, the menu words and the growing outline. Expected pictures are drawn
// with the font into a cleared screen and compared area by area.
#include "title_fixture.h"

#include "render/font.h"
#include "render/polar.h"
#include "render/target.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using render::color_type;

// Both ends count, so {0, 90, 479, 130} covers 480 x 41 pixels.
struct Area {
    int x0, y0, x1, y1;  // inclusive
};

// The bands do not overlap, so each part of the title can be compared without the others
// disturbing it.
constexpr Area logo_band = {0, 90, 479, 130};
constexpr Area high_band = {0, 0, 479, 19};
constexpr Area score_band = {0, 20, 479, 45};
constexpr Area credit_band = {0, 135, 479, 170};
constexpr Area menu_band = {150, 175, 479, 220};  // right of the resting outline

// Copies the pixels row by row, so the result survives a later clear and redraw. The vector does
// not hold the area's shape; compare only grabs of the same area.
std::vector<Uint32> grab(const Area &a)
{
    std::vector<Uint32> out;
    for (int y = a.y0; y <= a.y1; ++y)
        for (int x = a.x0; x <= a.x1; ++x)
            out.push_back(read_pixel(render::screen, x, y));
    return out;
}

// The three channels wrap at different k: 127 gives green (254 + 256) % 255 = 0, while red falls
// back to 0 only at 255.
color_type logo_colour(int k)
{
    return render::mkcolor(k % 255, (2 * k + 256) % 255, (5 * k) % 255);
}

// The expected pictures are drawn on the same screen as the title, so a title frame must be
// grabbed before any helper that clears.
void clear()
{
    SDL_FillRect(render::screen, nullptr, SDL_MapRGB(render::screen->format, 0, 0, 0));
}

// The settled logo of frame f, drawn alone.
std::vector<Uint32> settled_logo(int f)
{
    // Letter i takes the colour for k = f + i: in frame 50 the ten letters run from k = 50 to k =
    // 59.
    clear();
    for (int i = 0; i < title::logo_length; ++i)
        render::draw_char(title::logo_text[i], title::slot_x(i), title::logo_y, 10,
                          logo_colour(f + i));
    return grab(logo_band);
}

// Bold comes from two copies, the second one pixel right and down. The area must hold both.
std::vector<Uint32> bold_line(const char *text, int y, color_type colour, const Area &area)
{
    clear();
    render::draw_text(text, 185, y, 5, colour);
    render::draw_text(text, 186, y + 1, 5, colour);
    return grab(area);
}

std::vector<Uint32> high_line(const char *text)
{
    return bold_line(text, 5, render::mkcolor(128, 255, 255), high_band);
}

std::vector<Uint32> score_line(const char *text)
{
    return bold_line(text, 25, render::mkcolor(128, 128, 255), score_band);
}

std::vector<Uint32> black(const Area &a)
{
    clear();
    return grab(a);
}

}  // namespace

TEST_F(TitleTest, FlyingLettersAreWhiteAndNoScoresOrCreditsShow)
{
    // Both values are non-zero, so a score line would have something to show if the flying phase
    // let it through.
    play::score = 500;
    play::high = 900;
    flying_start();
    title::title_frame();
    ASSERT_EQ(title::letters_home, 0);
    const auto logo = grab(logo_band);
    const auto top = grab({0, 0, 479, 45});
    const auto credits = grab(credit_band);

    // The expected letters stand 20 pixels right of their slots, beyond the 8-pixel reach within
    // which a letter is caught.
    clear();
    for (int i = 0; i < title::logo_length; ++i)
        render::draw_char(title::logo_text[i], title::slot_x(i) + 20, title::logo_y, 10,
                          render::mkcolor(255, 255, 255));
    EXPECT_EQ(logo, grab(logo_band));
    // black() wipes the screen, so the redrawn logo has to be compared before this.
    EXPECT_EQ(top, black({0, 0, 479, 45}));
    EXPECT_EQ(credits, black(credit_band));
}

TEST_F(TitleTest, SettledLogoCyclesItsColoursWithTheFrameNumber)
{
    settled_start();
    int checked = 0;
    for (int f = 1; f <= 300; ++f) {
        title::title_frame();
        // The chosen frames include the wraps for letter 0: green goes from 0 to 2 between 127 and
        // 128, and red is back at 0 in 255.
        if (f == 2 || f == 50 || f == 127 || f == 128 || f == 250 || f == 255 || f == 300) {
            // Drawing the expected logo overwrites the screen, which does no harm because the next
            // title_frame starts from black.
            const auto drawn = grab(logo_band);
            EXPECT_EQ(drawn, settled_logo(f)) << "frame " << f;
            // Two blank bands would also be equal; this makes sure that something was drawn.
            EXPECT_NE(drawn, black(logo_band)) << "frame " << f;
            ++checked;
        }
    }
    // Proves that all seven listed frames were really compared.
    EXPECT_EQ(checked, 7);
    // Frame 50, letter 0: k = 50 gives (50, 101, 250); the S's stem is at x = 170.
    settled_start();
    for (int f = 1; f <= 50; ++f)
        title::title_frame();
    EXPECT_EQ(pixel(170, 105), mapped(50, 101, 250));
}

// The frame in which the last letter is caught is already drawn settled.
TEST_F(TitleTest, SnapFrameIsDrawnSettledWithCreditsAndHighScore)
{
    title::begin_title();
    // One pixel off the slot and at rest, a letter is steered back and caught in the next update.
    // Exactly on the slot it would never be caught.
    for (int i = 0; i < title::logo_length; ++i)
        title::letters[i] = {title::slot_x(i) + 1, title::logo_y, 0, 0};
    // begin_title may already have counted a letter that started on its slot. From zero, the frame
    // must catch all ten itself.
    title::letters_home = 0;
    // A dot without drift at (60, 200) stays clear of the three bands compared below.
    title::outline = {60, 200, 0, 0, 0, title::zoom_start};
    title::title_frame();
    ASSERT_EQ(title::letters_home, title::logo_length);
    const auto logo = grab(logo_band);
    const auto high = grab(high_band);
    const auto credits = grab(credit_band);

    // The first title_frame after begin_title is frame 1, so the colours start at k = 1.
    EXPECT_EQ(logo, settled_logo(1));
    EXPECT_EQ(high, high_line("HIGH 000000"));
    clear();
    render::draw_centered_text("BY THE SHARDFIELD DEVELOPERS", 140, 5,
                               render::mkcolor(128, 128, 128));
    render::draw_centered_text("SHARDFIELD PROJECT", 155, 5, render::mkcolor(96, 96, 96));
    EXPECT_EQ(credits, grab(credit_band));
    EXPECT_NE(credits, black(credit_band));
}

TEST_F(TitleTest, HighScoreLineTextAndPlace)
{
    struct Case {
        int high;
        const char *text;
    };
    // Six digits is a minimum width: 4321 is padded with zeros, 1234567 is shown in full.
    for (const Case &c : {Case{0, "HIGH 000000"}, Case{4321, "HIGH 004321"},
                          Case{1234567, "HIGH 1234567"}}) {
        play::high = c.high;
        settled_start();
        title::title_frame();
        // These fixed points check place and colour without the text helpers, and must be read
        // before high_line clears the screen.
        EXPECT_EQ(pixel(185, 5), mapped(128, 255, 255)) << c.text;   // H's left stem, top
        EXPECT_EQ(pixel(186, 16), mapped(128, 255, 255)) << c.text;  // second copy, bottom
        EXPECT_EQ(pixel(184, 5), mapped(0, 0, 0)) << c.text;
        EXPECT_EQ(grab(high_band), high_line(c.text)) << c.text;
    }
}

TEST_F(TitleTest, ScoreLineBlinksOnlyWhileItIsTheHighScore)
{
    struct Case {
        const char *what;
        int score, high, pending;
        const char *text;  // null: never shown
        bool blinks;
    };
    // The pending flag picks SCR or LAST, a score equal to the high score blinks, and a score of
    // zero shows no line, even when the high score is zero too.
    const Case cases[] = {
        {"new high, game over", 1234, 1234, 0, "LAST 001234", true},
        {"new high, pending", 1234, 1234, 1, "SCR  001234", true},
        {"below high, pending", 500, 900, 1, "SCR  000500", false},
        {"below high, game over", 500, 900, 0, "LAST 000500", false},
        {"seven digits", 1234567, 2000000, 0, "LAST 1234567", false},
        {"no score, pending", 0, 900, 1, nullptr, false},
        {"no score, nothing at all", 0, 0, 0, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        play::score = c.score;
        play::high = c.high;
        play::game_pending = c.pending;
        settled_start();
        // Both pictures are made before the first frame, so the loop needs no redrawing.
        const auto none = black(score_band);
        const auto line = c.text ? score_line(c.text) : none;
        int shown = 0;
        for (int f = 1; f <= 80; ++f) {
            title::title_frame();
            // Shown in frames 1 to 9, hidden in 10 to 19, shown again from 20. Over 80 frames that
            // is 9 + 10 + 10 + 10 + 1 = 40.
            const bool want = c.text && (!c.blinks || f % 20 < 10);
            const auto drawn = grab(score_band);
            EXPECT_EQ(drawn, want ? line : none) << "frame " << f;
            // Without text, line equals none and each blank frame would match; the test of c.text
            // keeps these out of the count.
            shown += drawn == line && c.text;
        }
        EXPECT_EQ(shown, !c.text ? 0 : c.blinks ? 40 : 80);
    }
}

TEST_F(TitleTest, MenuWordsFromTheFirstFrame)
{
    for (int pending : {0, 1}) {
        SCOPED_TRACE(pending);
        play::game_pending = pending;
        flying_start();
        title::title_frame();
        EXPECT_EQ(pixel(215, 180), mapped(0, 255, 0));  // S of START, top-left corner
        // CONTINUE starts here, so this pixel is lit only while a game is pending.
        EXPECT_EQ(pixel(200, 200), pending ? mapped(0, 255, 0) : mapped(0, 0, 0));
        const auto menu = grab(menu_band);
        clear();
        render::draw_text("START", 215, 180, 5, render::mkcolor(0, 255, 0));
        if (pending)
            render::draw_text("CONTINUE", 200, 200, 5, render::mkcolor(0, 255, 0));
        EXPECT_EQ(menu, grab(menu_band));
    }
}

TEST_F(TitleTest, EveryFrameStartsFromBlack)
{
    settled_start();
    // White left from before the frame would show up at the points checked below.
    fill(255, 255, 255);
    title::title_frame();
    EXPECT_EQ(pixel(0, 0), mapped(0, 0, 0));
    EXPECT_EQ(pixel(479, 271), mapped(0, 0, 0));
    EXPECT_EQ(pixel(240, 250), mapped(0, 0, 0));
}

// The outline starts as a dot at its centre and grows to its full size by frame 117.
TEST_F(TitleTest, OutlineGrowsFromADot)
{
    const Area around = {0, 166, 120, 265};  // nothing else is drawn here
    // Returns the distance of the farthest lit pixel from (cx, cy), or -1 when none is lit, and
    // sets count to the number lit. A lit pixel that is not white fails the test.
    const auto farthest_white = [&](int cx, int cy, int &count) {
        double far = -1;
        count = 0;
        for (int y = around.y0; y <= around.y1; ++y)
            for (int x = around.x0; x <= around.x1; ++x)
                if (pixel(x, y) != mapped(0, 0, 0)) {
                    EXPECT_EQ(pixel(x, y), mapped(255, 255, 255)) << x << ", " << y;
                    far = std::max(far, std::hypot(x - cx, y - cy));
                    ++count;
                }
        return far;
    };

    settled_start();
    // The frame moves the centre before drawing, so 58 + 2 puts the dot at 60.
    title::outline = {58, 215, 2, 0, 0, title::zoom_start};
    title::title_frame();
    ASSERT_EQ(title::outline.cx, 60);
    int count = 0;
    // At divisor 40 the longest radius, 45, becomes 1, so the dot reaches at most a diagonal
    // neighbour.
    EXPECT_LE(farthest_white(60, 215, count), std::sqrt(2.0));
    EXPECT_GT(count, 0);
    EXPECT_EQ(pixel(60, 215), mapped(255, 255, 255));

    title::outline.dx = 0;  // keep it in view
    for (int f : {60, 117}) {
        while (title::frame < f)
            title::title_frame();
        // The divisor is 40 - frame / 3: 20 in frame 60 and 1 in frame 117.
        const int zoom = f == 60 ? 20 : 1;
        ASSERT_EQ(title::outline.zoom, zoom);
        const double far = farthest_white(60, 215, count);
        // The longest corner radius is 45, which gives 2 at divisor 20 and 45 at 1. The bounds, 2
        // to 2.3 and 40 to 46, leave room for rounding.
        EXPECT_GE(far, 40.0 / zoom) << f;
        EXPECT_LE(far, 46.0 / zoom) << f;

        // Twelve corners, each radius divided by the zoom divisor, joined in a ring.
        const int corners[12][2] = {{0, 40},   {30, 30},  {55, 40},  {90, 25},
                                    {120, 40}, {130, 35}, {160, 40}, {200, 30},
                                    {220, 45}, {265, 25}, {300, 30}, {335, 45}};
        const auto drawn = grab(around);
        clear();
        const color_type white = render::mkcolor(255, 255, 255);
        for (int i = 0; i < 12; ++i) {
            const int *a = corners[i];
            // The remainder joins the last corner, at 335 degrees, back to the first and closes
            // the ring.
            const int *b = corners[(i + 1) % 12];
            // The table holds angle then radius, while draw_segment takes the radius first. The
            // rotation is the one the frame left behind, so the frame must turn the outline before
            // drawing it.
            render::draw_segment(a[1] / zoom, a[0], white, b[1] / zoom, b[0], white, 60, 215,
                                 title::outline.rotation);
        }
        EXPECT_EQ(drawn, grab(around)) << f;
    }
}

TEST_F(TitleTest, OutlineSpinsShrinksItsDivisorAndDriftsWrapped)
{
    settled_start();
    title::outline = {478, 270, 3, 4, 0, title::zoom_start};
    title::title_frame();
    // Past the right and bottom edges the centre wraps: 478 + 3 - 480 = 1 and 270 + 4 - 272 = 2.
    EXPECT_EQ(title::outline.cx, 1);
    EXPECT_EQ(title::outline.cy, 2);
    title::outline.dy = -5;
    title::title_frame();
    EXPECT_EQ(title::outline.cx, 4);
    // Going up it wraps the other way: 2 - 5 = -3, and -3 + 272 = 269.
    EXPECT_EQ(title::outline.cy, 269);
    while (title::frame < 400) {
        title::title_frame();
        const int f = title::frame;
        // Two degrees a frame bring the rotation back to 0 in frame 180. The divisor reaches 1 in
        // frame 117 and is held there, since 40 - 120 / 3 would already be 0.
        EXPECT_EQ(title::outline.rotation, (2 * f) % 360) << f;
        EXPECT_EQ(title::outline.zoom, std::max(1, 40 - f / 3)) << f;
    }
}

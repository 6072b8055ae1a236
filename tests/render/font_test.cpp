#include "render/font.h"

#include "render_support.h"

#include <string>
#include <vector>

using render::mkcolor;

namespace {

class FontTest : public RenderTest {
protected:
    const render::color_type ink = mkcolor(255, 0, 0);
    Uint32 red() const { return mapped(255, 0, 0); }

    std::vector<Uint8> grab() const
    {
        SDL_Surface *s = render::screen;
        const Uint8 *p = static_cast<const Uint8 *>(s->pixels);
        return std::vector<Uint8>(p, p + s->pitch * s->h);
    }
    std::vector<Uint8> blank()
    {
        fill(255, 255, 255);
        return grab();
    }
};

// Seven: the top bar, then the right-hand stem drawn over the bar's last shadow.
TEST_F(FontTest, SevenIsTopBarAndRightStem)
{
    render::draw_char('7', 100, 50, 10, ink);
    picture want;
    for (int x = 100; x <= 109; ++x)
        want[{x, 50}] = red();
    for (int x = 101; x <= 109; ++x)
        want[{x, 51}] = black();
    for (int y = 50; y <= 70; ++y) {
        want[{110, y}] = red();
        want[{111, y + 1}] = black();
    }
    EXPECT_EQ(differences(want), "");
}

TEST_F(FontTest, LetterAHasNoTopLeftCorner)
{
    render::draw_char('A', 200, 100, 10, ink);
    EXPECT_EQ(pixel(200, 115), red());  // left stem, lower half only
    EXPECT_EQ(pixel(200, 105), white());
    EXPECT_EQ(pixel(205, 105), red());  // the diagonal up to the top right
    EXPECT_EQ(pixel(210, 100), red());  // right stem, full height
    EXPECT_EQ(pixel(210, 120), red());
    EXPECT_EQ(pixel(205, 110), red());  // the bar
    EXPECT_EQ(pixel(200, 100), white());
    EXPECT_EQ(pixel(205, 118), white());
}

// Letters that share their strokes with a digit draw exactly the same pixels.
TEST_F(FontTest, LettersDrawnLikeDigits)
{
    const char pairs[][2] = {{'T', '7'}, {'O', '0'}, {'I', '1'}, {'S', '5'}};
    const std::vector<Uint8> empty = grab();
    for (const auto &p : pairs) {
        render::draw_char(p[0], 33, 44, 9, ink);
        const std::vector<Uint8> letter = grab();
        EXPECT_NE(letter, empty) << p[0];
        fill(255, 255, 255);
        render::draw_char(p[1], 33, 44, 9, ink);
        EXPECT_EQ(letter, grab()) << p[0] << " and " << p[1];
        fill(255, 255, 255);
    }
    // And letters that do not share them do not.
    render::draw_char('D', 33, 44, 9, ink);
    const std::vector<Uint8> d = grab();
    fill(255, 255, 255);
    render::draw_char('0', 33, 44, 9, ink);
    EXPECT_NE(d, grab());
}

TEST_F(FontTest, TextAdvancesThePenBySizePlusThree)
{
    render::draw_text("1 1", 10, 10, 5, ink);
    picture want;
    for (int y = 10; y <= 20; ++y) {
        want[{15, y}] = red();  // the stem of a "1" is its right-hand side
        want[{16, y + 1}] = black();
        want[{31, y}] = red();  // after a blank of 8 pixels
        want[{32, y + 1}] = black();
    }
    EXPECT_EQ(differences(want), "");
}

TEST_F(FontTest, CharactersWithoutAGlyphTakeTheirPlace)
{
    render::draw_text("a\x80 ?1", 10, 10, 5, ink);
    picture want;
    for (int y = 10; y <= 20; ++y) {
        want[{10 + 4 * 8 + 5, y}] = red();
        want[{10 + 4 * 8 + 6, y + 1}] = black();
    }
    EXPECT_EQ(differences(want), "");

    fill(255, 255, 255);
    render::draw_text("Level", 60, 70, 6, ink);
    const std::vector<Uint8> word = grab();
    fill(255, 255, 255);
    render::draw_char('L', 60, 70, 6, ink);
    EXPECT_EQ(word, grab());
}

TEST_F(FontTest, EmptyTextDrawsNothing)
{
    render::draw_text("", 10, 10, 5, ink);
    render::draw_centered_text("", 10, 5, ink);
    EXPECT_EQ(differences({}), "");
}

TEST_F(FontTest, CentredTextStartsAtHalfTheRemainingWidth)
{
    struct centre_case {
        int length, size, left;
    };
    const centre_case cases[] = {{16, 5, 176}, {18, 5, 168}, {15, 4, 187}};
    for (const auto &c : cases) {
        // An L first: its stem marks the left edge; the blanks only take their width.
        std::string text(size_t(c.length), ' ');
        text[0] = 'L';
        fill(255, 255, 255);
        render::draw_centered_text(text.c_str(), 30, c.size, ink);
        const std::vector<Uint8> centred = grab();
        EXPECT_NE(centred, blank());
        render::draw_char('L', c.left, 30, c.size, ink);
        EXPECT_EQ(centred, grab()) << c.length << " characters of size " << c.size;
    }
}

TEST_F(FontTest, GlyphOverTheRightEdgeShowsAtTheLeftEdge)
{
    render::draw_char('7', 475, 50, 10, ink);
    picture want;
    for (int x = 475; x <= 478; ++x) {  // the bar up to the last column but one
        want[{x, 50}] = red();
        want[{x + 1, 51}] = black();
    }
    for (int x = 0; x <= 4; ++x) {  // its copy from column 0
        want[{x, 50}] = red();
        want[{x + 1, 51}] = black();
    }
    for (int y = 50; y <= 70; ++y) {  // and the copy of the stem at 485 - 480
        want[{5, y}] = red();
        want[{6, y + 1}] = black();
    }
    EXPECT_EQ(differences(want), "");
}

}  // namespace

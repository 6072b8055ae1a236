#include "render/font.h"

#include "render/shape.h"
#include "render/target.h"

#include <array>
#include <cstdint>

namespace render {

namespace {

constexpr int glyph_count = 36;       // digits 0-9, then letters A-Z
constexpr int strokes_per_glyph = 5;  // unused slots hold -1 in every field

// One stroke on the glyph grid: x 0..1, y 0..2, (0, 0) the top-left corner.
struct stroke {
    int32_t x1, y1, x2, y2;
};

constexpr stroke none = {-1, -1, -1, -1};

using glyph = std::array<stroke, strokes_per_glyph>;

constexpr std::array<glyph, glyph_count> char_vectors = {{
    /* 0 */ {{{0, 0, 1, 0}, {1, 0, 1, 2}, {1, 2, 0, 2}, {0, 2, 0, 0}, none}},
    /* 1 */ {{{1, 0, 1, 2}, none, none, none, none}},
    /* 2 */ {{{1, 0, 0, 0}, {1, 0, 1, 1}, {0, 1, 1, 1}, {0, 1, 0, 2}, {1, 2, 0, 2}}},
    /* 3 */ {{{0, 0, 1, 0}, {1, 0, 1, 2}, {0, 1, 1, 1}, {0, 2, 1, 2}, none}},
    /* 4 */ {{{1, 0, 1, 2}, {0, 0, 0, 1}, {0, 1, 1, 1}, none, none}},
    /* 5 */ {{{1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 2}, {1, 2, 0, 2}}},
    /* 6 */ {{{1, 0, 0, 0}, {0, 0, 0, 2}, {0, 2, 1, 2}, {1, 2, 1, 1}, {1, 1, 0, 1}}},
    /* 7 */ {{{0, 0, 1, 0}, {1, 0, 1, 2}, none, none, none}},
    /* 8 */ {{{0, 0, 1, 0}, {0, 0, 0, 2}, {1, 0, 1, 2}, {0, 2, 1, 2}, {0, 1, 1, 1}}},
    /* 9 */ {{{1, 0, 1, 2}, {0, 0, 1, 0}, {0, 0, 0, 1}, {0, 1, 1, 1}, none}},
    /* A */ {{{0, 2, 0, 1}, {0, 1, 1, 0}, {1, 0, 1, 2}, {0, 1, 1, 1}, none}},
    /* B */ {{{0, 2, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}, {0, 1, 1, 2}, {1, 2, 0, 2}}},
    /* C */ {{{1, 0, 0, 0}, {0, 0, 0, 2}, {0, 2, 1, 2}, none, none}},
    /* D */ {{{0, 0, 1, 1}, {1, 1, 0, 2}, {0, 2, 0, 0}, none, none}},
    /* E */ {{{1, 0, 0, 0}, {0, 0, 0, 2}, {0, 2, 1, 2}, {0, 1, 1, 1}, none}},
    /* F */ {{{1, 0, 0, 0}, {0, 0, 0, 2}, {0, 1, 1, 1}, none, none}},
    /* G */ {{{1, 0, 0, 0}, {0, 0, 0, 2}, {0, 2, 1, 2}, {1, 2, 1, 1}, none}},
    /* H */ {{{0, 0, 0, 2}, {1, 0, 1, 2}, {0, 1, 1, 1}, none, none}},
    /* I */ {{{1, 0, 1, 2}, none, none, none, none}},
    /* J */ {{{1, 0, 1, 2}, {1, 2, 0, 2}, {0, 2, 0, 1}, none, none}},
    /* K */ {{{0, 0, 0, 2}, {1, 0, 0, 1}, {0, 1, 1, 2}, none, none}},
    /* L */ {{{0, 0, 0, 2}, {0, 2, 1, 2}, none, none, none}},
    /* M */ {{{0, 0, 0, 2}, {1, 0, 1, 2}, {0, 0, 1, 1}, {0, 1, 1, 0}, none}},
    /* N */ {{{0, 2, 0, 0}, {0, 0, 1, 2}, {1, 2, 1, 0}, none, none}},
    /* O */ {{{0, 0, 1, 0}, {1, 0, 1, 2}, {1, 2, 0, 2}, {0, 2, 0, 0}, none}},
    /* P */ {{{0, 2, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, none}},
    /* Q */ {{{0, 0, 1, 0}, {1, 0, 1, 2}, {1, 2, 0, 2}, {0, 2, 0, 0}, {0, 1, 1, 2}}},
    /* R */ {{{0, 2, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 1}, {1, 1, 0, 1}, {0, 1, 1, 2}}},
    /* S */ {{{1, 0, 0, 0}, {0, 0, 0, 1}, {0, 1, 1, 1}, {1, 1, 1, 2}, {1, 2, 0, 2}}},
    /* T */ {{{0, 0, 1, 0}, {1, 0, 1, 2}, none, none, none}},
    /* U */ {{{0, 0, 0, 2}, {0, 2, 1, 2}, {1, 2, 1, 0}, none, none}},
    /* V */ {{{0, 0, 0, 1}, {0, 1, 1, 2}, {1, 2, 1, 0}, none, none}},
    /* W */ {{{0, 0, 0, 2}, {1, 0, 1, 2}, {0, 1, 1, 2}, {0, 2, 1, 1}, none}},
    /* X */ {{{0, 0, 1, 2}, {0, 2, 1, 0}, none, none, none}},
    /* Y */ {{{0, 0, 1, 1}, {1, 0, 1, 2}, none, none, none}},
    /* Z */ {{{0, 0, 1, 0}, {1, 0, 0, 2}, {0, 2, 1, 2}, none, none}},
}};

static_assert(char_vectors.size() == 10 + 26, "ten digits and 26 upper-case letters");

// Glyph index of a character, or -1 for one the font does not have.
int glyph_index(signed char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    return -1;
}

// Adds a glyph's strokes to the list. Positions are carried in 64 bits: a glyph's far
// corner (x + size, y + 2 * size) and a pen that has advanced over a long text can leave
// the int range.
void glyph_at(detail::line_list &strokes, signed char character, int64_t x, int64_t y,
              int64_t size, color_type colour)
{
    const int g = glyph_index(character);
    if (g < 0)
        return;
    for (const stroke &s : char_vectors[g]) {
        if (s.x1 == -1)
            continue;
        detail::add_line(strokes, x + s.x1 * size, y + s.y1 * size, colour, x + s.x2 * size,
                         y + s.y2 * size, colour);
    }
}

// A text from a left edge that may lie anywhere: a pen this far out (a glyph spans at most
// 2^32 pixels) leaves every glyph off the screen, and its lines are not even formed.
void text_at(const char *text, __int128 pen, int y, int size, color_type colour)
{
    constexpr __int128 far = __int128(1) << 40;
    if (!text)
        return;
    // Every stroke of the text in one list, drawn under one look at the screen.
    detail::line_list strokes;
    for (const char *c = text; *c; ++c) {
        if (pen > -far && pen < far)
            glyph_at(strokes, static_cast<signed char>(*c), static_cast<int64_t>(pen), y, size,
                     colour);
        pen += __int128(size) + 3;
    }
    detail::draw_list(strokes);
}

}  // namespace

bool has_glyph(char character)
{
    return glyph_index(static_cast<signed char>(character)) >= 0;
}

void draw_char(signed char character, int x, int y, int size, color_type colour)
{
    detail::line_list strokes;
    glyph_at(strokes, character, x, y, size, colour);
    detail::draw_list(strokes);
}

void draw_text(const char *text, int x, int y, int size, color_type colour)
{
    text_at(text, x, y, size, colour);
}

void draw_centered_text(const char *text, int y, int size, color_type colour)
{
    if (!text)
        return;
    __int128 n = 0;
    for (const char *c = text; *c; ++c)
        ++n;
    const __int128 left = (screen_width - n * (__int128(size) + 3)) / 2;
    text_at(text, left, y, size, colour);
}

}  // namespace render

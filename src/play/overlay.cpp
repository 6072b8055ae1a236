#include "play/overlay.h"

#include "play/game.h"
#include "play/world.h"
#include "render/font.h"
#include "render/line.h"
#include "render/polar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace play {

namespace {

constexpr int number_size = 14;        // glyph size of the score and the level
constexpr int icon_x = 470;            // centre of the rightmost life icon
constexpr int icon_y = 20;
constexpr int icon_gap = 10;           // pixels between life icons
constexpr int icon_nose = 16;          // the ship's outline at four fifths of its size
constexpr int icon_wing = 8;
constexpr int icon_rotation = 90;      // pointing up
constexpr int shrink_frames = 30;      // a lost ship's icon shrinks over these last frames
constexpr int big_game_over = 15;      // below this the game-over text stands still
constexpr int game_over_x = 177;       // where the shrinking text would stand at size 14
constexpr int game_over_y = 129;

// An icon further left than this has nothing on the screen, not even a wrapped copy.
constexpr int64_t leftmost_icon = -(int64_t(playfield_width) + icon_nose + 1);

void draw_icon(int64_t cx, int nose, int wing)
{
    if (cx < leftmost_icon)
        return;
    const render::color_type white = render::mkcolor(255, 255, 255);
    const int c = int(cx);
    render::draw_segment(nose, 0, white, wing, 135, white, c, icon_y, icon_rotation);
    render::draw_segment(wing, 135, white, 0, 0, white, c, icon_y, icon_rotation);
    render::draw_segment(0, 0, white, wing, 225, white, c, icon_y, icon_rotation);
    render::draw_segment(wing, 225, white, nose, 0, white, c, icon_y, icon_rotation);
}

void draw_bold(const char *text, int tx, int ty)
{
    const render::color_type white = render::mkcolor(255, 255, 255);
    render::draw_text(text, tx, ty, number_size, white);
    render::draw_text(text, tx + 1, ty + 1, number_size, white);
}

// Screen coordinates of huge texts (a damaged die timer) stay within the int range; such a
// text has nothing on the screen either way.
int to_int(int64_t v)
{
    return int(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

void draw_overlay()
{
    const render::color_type white = render::mkcolor(255, 255, 255);
    char text[16];  // any 32-bit number, sign included

    std::snprintf(text, sizeof text, "%.6d", int(score));
    draw_bold(text, 3, 3);
    std::snprintf(text, sizeof text, "%d", int(level));
    draw_bold(text, 233, 3);

    for (int64_t i = 0; i < lives; ++i) {
        const int64_t cx = icon_x - icon_gap * i;
        if (cx < leftmost_icon)
            break;  // the rest lie further left still
        draw_icon(cx, icon_nose, icon_wing);
    }

    if (player_die_timer > 0) {
        const int s = std::min<int32_t>(player_die_timer, shrink_frames);
        const int64_t n = lives > 0 ? lives : 0;
        draw_icon(icon_x - icon_gap * n, icon_nose * s / shrink_frames,
                  icon_wing * s / shrink_frames);
    }

    if (text_zoom > 0) {
        if (frame_count % 2 == 0)
            text_zoom -= 1;
        const int64_t size = text_zoom;
        const int64_t length = int64_t(std::strlen(zoom_str));
        const int64_t red = std::min<int64_t>(6 * size, 255);
        render::draw_text(zoom_str, to_int((playfield_width - length * size) / 2),
                          to_int((playfield_height - size) / 2), int(size),
                          render::mkcolor(int(red), 0, 0));
    }

    if (player_alive == 0 && lives == 0) {
        if (player_die_timer >= big_game_over) {
            const int64_t size = player_die_timer;
            const int r = rand() % 255;
            const int g = rand() % 255;
            const int b = rand() % 255;
            render::draw_text("GAME OVER", to_int((playfield_width - 9 * size) / 2),
                              to_int((playfield_height - size) / 2), int(size),
                              render::mkcolor(r, g, b));
        } else {
            render::draw_text("GAME OVER", game_over_x, game_over_y, number_size, white);
        }
    }
}

}  // namespace play

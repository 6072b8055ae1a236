// render/line: the public drawing calls (the wrapping, thick and single lines,
// the column, putpixel), the float Cohen-Sutherland clipper and the line lists of
// render/shape. The pixel-format mapping is in render/pixel_format, the column walks in
// render/column and render/walk.
#include "render/line.h"

#include "render/shape.h"
#include "render/walk.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace render {

namespace {

using wide = int64_t;

constexpr int width = 480;   // visible columns 0..479
constexpr int height = 272;  // visible rows 0..271

// Cohen-Sutherland ends after at most a handful of passes; rounding can add a pass or two
// near a corner. Far more than that means the float arithmetic is going round in circles.
constexpr int max_clip_passes = 64;

bool finite4(float a, float b, float c, float d)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}

// The float clipper. Returns 1 with all four values on the screen, else 0.
int clip_float(float &X1, float &Y1, float &X2, float &Y2)
{
    bool swapped = false;
    int result = 0;
    float m = 0.0f;
    for (int pass = 0; pass < max_clip_passes; ++pass) {
        if (!finite4(X1, Y1, X2, Y2))
            break;  // result 0: such a line has nothing sensible to show
        int o1 = encode(X1, Y1);
        int o2 = encode(X2, Y2);
        if (o1 == 0 && o2 == 0) {
            result = 1;
            break;
        }
        if (o1 & o2)
            break;
        if (o1 == 0) {
            std::swap(X1, X2);
            std::swap(Y1, Y2);
            o1 = o2;
            swapped = !swapped;
        }
        if (X1 != X2)
            m = (Y2 - Y1) / (X2 - X1);
        if (o1 & 1) {
            float t = 0.0f - X1;
            t = t * m;
            Y1 = Y1 + t;
            X1 = 0.0f;
        } else if (o1 & 2) {
            float t = 479.0f - X1;
            t = t * m;
            Y1 = Y1 + t;
            X1 = 479.0f;
        } else if (o1 & 4) {
            if (X1 != X2) {
                float t = 0.0f - Y1;
                t = t / m;
                X1 = X1 + t;
            }
            Y1 = 0.0f;
        } else {
            if (X1 != X2) {
                float t = 271.0f - Y1;
                t = t / m;
                X1 = X1 + t;
            }
            Y1 = 271.0f;
        }
    }
    if (swapped) {
        std::swap(X1, X2);
        std::swap(Y1, Y2);
    }
    return result;
}

// Clips a wide line; on success the four ints hold the visible part.
bool clip_wide(wide x1, wide y1, wide x2, wide y2, int out[4])
{
    // Most lines need no float work: ends on the screen come back from the float clipper
    // unchanged, and with both ends beyond one edge it gives up at its first look (the
    // float of a whole number lies on the same side of 0, 480 or 272 as the number).
    const auto inside = [](wide v, int extent) { return v >= 0 && v < extent; };
    if (inside(x1, width) && inside(x2, width) && inside(y1, height) && inside(y2, height)) {
        out[0] = int(x1);
        out[1] = int(y1);
        out[2] = int(x2);
        out[3] = int(y2);
        return true;
    }
    if ((x1 < 0 && x2 < 0) || (x1 >= width && x2 >= width) || (y1 < 0 && y2 < 0) ||
        (y1 >= height && y2 >= height))
        return false;
    float X1 = static_cast<float>(x1), Y1 = static_cast<float>(y1);
    float X2 = static_cast<float>(x2), Y2 = static_cast<float>(y2);
    if (!clip_float(X1, Y1, X2, Y2))
        return false;
    out[0] = static_cast<int>(X1);
    out[1] = static_cast<int>(Y1);
    out[2] = static_cast<int>(X2);
    out[3] = static_cast<int>(Y2);
    return true;
}

}  // namespace


namespace detail {

int clip_off_screen(wide x1, wide y1, color_type c1, wide x2, wide y2, color_type c2,
                    copy_type *out)
{
    const auto far = [](wide v) { return v < -wide_limit || v > wide_limit; };
    if (far(x1) || far(y1) || far(x2) || far(y2))
        return 0;
    int n = 0;
    const auto add = [&](wide a1, wide b1, wide a2, wide b2) {
        int p[4];
        if (clip_wide(a1, b1, a2, b2, p))
            out[n++] = copy_type{p[0], p[1], p[2], p[3], c1, c2};
    };
    add(x1, y1, x2, y2);
    if (x1 < 0 || x2 < 0)
        add(x1 + width, y1, x2 + width, y2);
    else if (x1 > width - 1 || x2 > width - 1)
        add(x1 - width, y1, x2 - width, y2);
    if (y1 < 0 || y2 < 0)
        add(x1, y1 + height, x2, y2 + height);
    else if (y1 > height - 1 || y2 > height - 1)
        add(x1, y1 - height, x2, y2 - height);
    return n;
}

void draw_list(line_list &list)
{
    walk_copies(list.copies.data(), list.n);
    list.n = 0;
}

}  // namespace detail

void draw_line_wide(wide x1, wide y1, color_type c1, wide x2, wide y2, color_type c2)
{
    // The line and its copies are clipped first and then drawn in the same order, under
    // one look at the screen.
    detail::copy_type p[detail::max_copies];
    detail::walk_copies(p, detail::clip_copies(x1, y1, c1, x2, y2, c2, p));
}

void draw_line(int x1, int y1, color_type c1, int x2, int y2, color_type c2)
{
    draw_line_wide(x1, y1, c1, x2, y2, c2);
}

void draw_lines(const line_ends *lines, int n)
{
    detail::line_list list;
    for (int i = 0; i < n; ++i) {
        const line_ends &l = lines[i];
        detail::add_line(list, l.x1, l.y1, l.c1, l.x2, l.y2, l.c2);
    }
    detail::draw_list(list);
}

void draw_thick_line(int x1, int y1, color_type c1, int x2, int y2, color_type c2)
{
    // Both lines under one look at the screen, the second one pixel right and down.
    detail::copy_type p[2 * detail::max_copies];
    int n = detail::clip_copies(x1, y1, c1, x2, y2, c2, p);
    n += detail::clip_copies(wide(x1) + 1, wide(y1) + 1, c1, wide(x2) + 1, wide(y2) + 1, c2,
                             p + n);
    detail::walk_copies(p, n);
}

void sdl_drawline(int x1, int y1, color_type c1, int x2, int y2, color_type c2)
{
    int p[4];
    if (clip_wide(x1, y1, x2, y2, p)) {
        const detail::copy_type copy = {p[0], p[1], p[2], p[3], c1, c2};
        detail::walk_copies(&copy, 1);
    }
}

void drawvertline(int x, int y1, color_type c1, int y2, color_type c2)
{
    detail::walk_column(x, y1, c1, y2, c2);
}

int clip(int &x1, int &y1, int &x2, int &y2)
{
    int p[4];
    if (!clip_wide(x1, y1, x2, y2, p))
        return 0;  // nothing visible; the caller's values are left as they were
    x1 = p[0];
    y1 = p[1];
    x2 = p[2];
    y2 = p[3];
    return 1;
}

int encode(float x, float y)
{
    int code = 0;
    if (x < 0.0f)
        code |= 1;
    else if (x >= 480.0f)
        code |= 2;
    if (y < 0.0f)
        code |= 4;
    else if (y >= 272.0f)
        code |= 8;
    return code;
}

void putpixel(SDL_Surface *surface, int x, int y, Uint32 pixel)
{
    if (x < 0 || y < 0 || x >= width || y >= height)
        return;
    Uint8 *p = static_cast<Uint8 *>(surface->pixels) + y * surface->pitch +
               x * surface->format->BytesPerPixel;
    switch (surface->format->BytesPerPixel) {
    case 1:
        *p = static_cast<Uint8>(pixel);
        break;
    case 2: {
        const Uint16 v = static_cast<Uint16>(pixel);
        std::memcpy(p, &v, 2);
        break;
    }
    case 3:
        p[0] = static_cast<Uint8>(pixel);
        p[1] = static_cast<Uint8>(pixel >> 8);
        p[2] = static_cast<Uint8>(pixel >> 16);
        break;
    case 4:
        std::memcpy(p, &pixel, 4);
        break;
    default:
        break;  // no other pixel size is drawn into
    }
}

}  // namespace render

#include "render/line.h"

#include "shardfield/setup.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

namespace render {

namespace {

// Coordinates of the wrap-around copies (and of shapes far off the screen) can leave the
// int range; they are carried in 64 bits so that a copy of a line near the int limits is
// still the same line, shifted.
using wide = int64_t;

constexpr int width = 480;   // visible columns 0..479
constexpr int height = 272;  // visible rows 0..271

// Cohen-Sutherland ends after at most a handful of passes; rounding can add a pass or two
// near a corner. Far more than that means the float arithmetic is going round in circles.
constexpr int max_clip_passes = 64;

// Truncates a colour accumulator toward zero and keeps the low byte, as a cast to a byte
// would; values outside any sensible range (never produced by the walks) give 0.
unsigned char to_byte(float v)
{
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return 0;
    return static_cast<unsigned char>(static_cast<unsigned>(static_cast<int>(v)));
}

// Truncates an accumulator toward zero for mkcolor (which limits it to 255).
int to_channel(float v)
{
    if (!(v > -2147483648.0f && v < 2147483648.0f))
        return 0;
    return static_cast<int>(v);
}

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

void unlock_screen()
{
    SDL_Surface *s = shardfield::screen;
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
}

// Locks the display where SDL requires it; false when it cannot be drawn into.
bool lock_screen()
{
    SDL_Surface *s = shardfield::screen;
    if (!s || !s->format)
        return false;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0)
        return false;
    if (!s->pixels) {
        unlock_screen();
        return false;
    }
    return true;
}

// One column; rows in either order and anywhere. The rows that cannot touch the screen
// (above row -1, whose shadow is the first that can land on row 0, or below row 271) are
// not written, but the accumulators still step through them exactly, so the visible rows
// get the colours of the full walk.
void column(int x, wide y1, color_type c1, wide y2, color_type c2)
{
    if (x < -1 || x > width - 1)
        return;  // neither the pixels nor their shadows can reach the screen
    if (y2 < y1) {
        std::swap(y1, y2);
        std::swap(c1, c2);
    }
    float acc[3] = {float(c1.r), float(c1.g), float(c1.b)};
    float inc[3] = {0.0f, 0.0f, 0.0f};
    if (y2 != y1) {
        float rows = static_cast<float>(y2 - y1);
        inc[0] = static_cast<float>(int(c2.r) - int(c1.r)) / rows;
        inc[1] = static_cast<float>(int(c2.g) - int(c1.g)) / rows;
        inc[2] = static_cast<float>(int(c2.b) - int(c1.b)) / rows;
    }
    SDL_Surface *s = shardfield::screen;
    wide y = y1;
    // Step through the rows above the screen. Once no accumulator changes any more it
    // never will, so the rest of them can be jumped over.
    while (y < -1 && y <= y2) {
        float n0 = acc[0] + inc[0], n1 = acc[1] + inc[1], n2 = acc[2] + inc[2];
        if (n0 == acc[0] && n1 == acc[1] && n2 == acc[2]) {
            y = -1;
            break;
        }
        acc[0] = n0;
        acc[1] = n1;
        acc[2] = n2;
        ++y;
    }
    const wide last = y2 < height - 1 ? y2 : height - 1;
    for (; y <= last; ++y) {
        Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
        putpixel(s, x + 1, int(y) + 1, black);
        Uint32 p = SDL_MapRGB(s->format, to_byte(acc[0]), to_byte(acc[1]), to_byte(acc[2]));
        putpixel(s, x, int(y), p);
        acc[0] = acc[0] + inc[0];
        acc[1] = acc[1] + inc[1];
        acc[2] = acc[2] + inc[2];
    }
}

// One clipped, colour-graded copy of a line, the display already locked.
void line_locked(const int p[4], color_type c1, color_type c2)
{
    const int x1 = p[0], y1 = p[1], x2 = p[2], y2 = p[3];
    if (x1 == x2) {
        column(x1, y1, c1, y2, c2);
        return;
    }
    const float m = static_cast<float>(y2 - y1) / static_cast<float>(x2 - x1);
    const float k = static_cast<float>(y1) - static_cast<float>(x1) * m;
    const int s = x2 > x1 ? 1 : -1;
    const float run = static_cast<float>(x2 > x1 ? x2 - x1 : x1 - x2);
    const float d[3] = {static_cast<float>(int(c2.r) - int(c1.r)) / run,
                        static_cast<float>(int(c2.g) - int(c1.g)) / run,
                        static_cast<float>(int(c2.b) - int(c1.b)) / run};
    float acc[3] = {float(c1.r), float(c1.g), float(c1.b)};
    for (int x = x1; x != x2; x += s) {
        float fa = static_cast<float>(x) * m;
        fa = fa + k;
        float fb = static_cast<float>(x + s) * m;
        fb = fb + k;
        const int ya = static_cast<int>(fa);
        const int yb = static_cast<int>(fb);
        const color_type a =
            mkcolor(to_channel(acc[0]), to_channel(acc[1]), to_channel(acc[2]));
        acc[0] = acc[0] + d[0];
        acc[1] = acc[1] + d[1];
        acc[2] = acc[2] + d[2];
        const color_type b =
            mkcolor(to_channel(acc[0]), to_channel(acc[1]), to_channel(acc[2]));
        column(x, ya, a, yb, b);
    }
}

void line_wide(wide x1, wide y1, color_type c1, wide x2, wide y2, color_type c2)
{
    int p[4];
    if (!clip_wide(x1, y1, x2, y2, p))
        return;
    if (!lock_screen())
        return;
    line_locked(p, c1, c2);
    unlock_screen();
}

}  // namespace

color_type mkcolor(int r, int g, int b)
{
    return color_type{static_cast<unsigned char>(r < 256 ? r : 255),
                      static_cast<unsigned char>(g < 256 ? g : 255),
                      static_cast<unsigned char>(b < 256 ? b : 255)};
}

void draw_line_wide(wide x1, wide y1, color_type c1, wide x2, wide y2, color_type c2)
{
    const auto out = [](wide v) { return v < -wide_limit || v > wide_limit; };
    if (out(x1) || out(y1) || out(x2) || out(y2))
        return;
    line_wide(x1, y1, c1, x2, y2, c2);
    if (x1 < 0 || x2 < 0)
        line_wide(x1 + width, y1, c1, x2 + width, y2, c2);
    else if (x1 > width - 1 || x2 > width - 1)
        line_wide(x1 - width, y1, c1, x2 - width, y2, c2);
    if (y1 < 0 || y2 < 0)
        line_wide(x1, y1 + height, c1, x2, y2 + height, c2);
    else if (y1 > height - 1 || y2 > height - 1)
        line_wide(x1, y1 - height, c1, x2, y2 - height, c2);
}

void draw_line(int x1, int y1, color_type c1, int x2, int y2, color_type c2)
{
    draw_line_wide(x1, y1, c1, x2, y2, c2);
}

void draw_thick_line(int x1, int y1, color_type c1, int x2, int y2, color_type c2)
{
    draw_line_wide(x1, y1, c1, x2, y2, c2);
    draw_line_wide(wide(x1) + 1, wide(y1) + 1, c1, wide(x2) + 1, wide(y2) + 1, c2);
}

void sdl_drawline(int x1, int y1, color_type c1, int x2, int y2, color_type c2)
{
    line_wide(x1, y1, c1, x2, y2, c2);
}

void drawvertline(int x, int y1, color_type c1, int y2, color_type c2)
{
    if (!lock_screen())
        return;
    column(x, y1, c1, y2, c2);
    unlock_screen();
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

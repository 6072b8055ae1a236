// The line routine per drawn pixel on a fixed mix of lines, against SDL_gfx's lineRGBA
// drawing the same visible pieces, alone and with a second call for a black shadow.
#include "bench_support.h"

#include "render/line.h"
#include "render/target.h"

#include <SDL_gfxPrimitives.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <utility>
#include <vector>

namespace bench {

namespace {

struct line_type {
    int x1, y1, x2, y2;  // screen pixels; ends may lie off the screen
    render::color_type c1, c2;
};

constexpr int short_lines = 600;   // strokes of 3..20 pixels, like debris and glyphs
constexpr int shallow_lines = 250; // 100..400 pixels wide, at most a third as tall
constexpr int steep_lines = 150;   // 100..260 pixels tall, at most a third as wide
constexpr int width = render::screen_width;
constexpr int height = render::screen_height;

std::vector<line_type> lines;      // what draw_line is given
std::vector<line_type> pieces;     // the same lines with their wrap-around copies, for lineRGBA
long our_pixels = 0;               // coloured pixels one pass of draw_line leaves
long gfx_pixels = 0;               // pixels one pass of lineRGBA writes

// Every line runs left to right. Walked the other way, a line's shadows cover some of its
// own pixels, which would spoil the count; the work per pixel is the same either way.
// Steep lines stay under the playfield's height and all lines under its width, so a
// line's wrap-around copies never share a pixel with it.
void build_lines()
{
    std::mt19937 random(20240601u);
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // Channels from 64 up never map to the black of the cleared screen or the shadow.
    auto colour = [&pick]() {
        const int r = pick(64, 255);
        const int g = pick(64, 255);
        const int b = pick(64, 255);
        return render::mkcolor(r, g, b);
    };
    auto add = [](int x1, int y1, int x2, int y2, render::color_type c1,
                  render::color_type c2) {
        if (x2 < x1) {
            std::swap(x1, x2);
            std::swap(y1, y2);
            std::swap(c1, c2);
        }
        lines.push_back({x1, y1, x2, y2, c1, c2});
    };
    for (int i = 0; i < short_lines; ++i) {
        const int x = pick(-5, width + 4);
        const int y = pick(-5, height + 4);
        const int length = pick(3, 20);
        const double direction = pick(0, 359) * std::numbers::pi / 180.0;
        const int dx = int(std::lround(length * std::cos(direction)));
        const int dy = int(std::lround(length * std::sin(direction)));
        const render::color_type c1 = colour();
        const render::color_type c2 = colour();
        add(x, y, x + dx, y + dy, c1, c2);
    }
    for (int i = 0; i < shallow_lines; ++i) {
        const int dx = pick(100, 400);
        const int dy = pick(-dx / 3, dx / 3);
        const int x = pick(-60, width - dx + 60);
        const int y = pick(0, height - 1);
        const render::color_type c1 = colour();
        const render::color_type c2 = colour();
        add(x, y, x + dx, y + dy, c1, c2);
    }
    for (int i = 0; i < steep_lines; ++i) {
        const int dy = pick(100, 260);
        const int dx = pick(-dy / 3, dy / 3);
        const int x = pick(0, width - 1);
        const int y = pick(-40, height - dy + 40);
        const render::color_type c1 = colour();
        const render::color_type c2 = colour();
        add(x, y, x + dx, y + dy, c1, c2);
    }
    // The copies draw_line adds at the edges: one shifted in x, one in y, never both.
    for (const line_type &l : lines) {
        pieces.push_back(l);
        if (l.x1 < 0 || l.x2 < 0)
            pieces.push_back({l.x1 + width, l.y1, l.x2 + width, l.y2, l.c1, l.c2});
        else if (l.x1 > width - 1 || l.x2 > width - 1)
            pieces.push_back({l.x1 - width, l.y1, l.x2 - width, l.y2, l.c1, l.c2});
        if (l.y1 < 0 || l.y2 < 0)
            pieces.push_back({l.x1, l.y1 + height, l.x2, l.y2 + height, l.c1, l.c2});
        else if (l.y1 > height - 1 || l.y2 > height - 1)
            pieces.push_back({l.x1, l.y1 - height, l.x2, l.y2 - height, l.c1, l.c2});
    }
}

void gfx_line(const line_type &l)
{
    lineRGBA(render::screen, Sint16(l.x1), Sint16(l.y1), Sint16(l.x2), Sint16(l.y2),
             l.c1.r, l.c1.g, l.c1.b, 255);
}

void gfx_shadow(const line_type &l)
{
    lineRGBA(render::screen, Sint16(l.x1 + 1), Sint16(l.y1 + 1), Sint16(l.x2 + 1),
             Sint16(l.y2 + 1), 0, 0, 0, 255);
}

// Each line alone on a black screen: what is not black afterwards is its colour.
void count_pixels()
{
    our_pixels = 0;
    for (const line_type &l : lines) {
        clear_screen(0);
        render::draw_line(l.x1, l.y1, l.c1, l.x2, l.y2, l.c2);
        our_pixels += count_pixels_other_than(0);
    }
    gfx_pixels = 0;
    for (const line_type &l : pieces) {
        clear_screen(0);
        gfx_line(l);
        gfx_pixels += count_pixels_other_than(0);
    }
}

void set_pixel_counters(benchmark::State &state, long pixels)
{
    state.counters["px"] = double(pixels);
    state.counters["per_px"] = benchmark::Counter(
        double(pixels), benchmark::Counter::kIsIterationInvariantRate |
                            benchmark::Counter::kInvert);
}

void our_lines(benchmark::State &state)
{
    for (auto _ : state) {
        for (const line_type &l : lines)
            render::draw_line(l.x1, l.y1, l.c1, l.x2, l.y2, l.c2);
        benchmark::ClobberMemory();
    }
    set_pixel_counters(state, our_pixels);
}

void gfx_lines(benchmark::State &state)
{
    for (auto _ : state) {
        for (const line_type &l : pieces)
            gfx_line(l);
        benchmark::ClobberMemory();
    }
    set_pixel_counters(state, gfx_pixels);
}

// The shadow first, so that the line itself stays on top where the two meet.
void gfx_lines_with_shadow(benchmark::State &state)
{
    for (auto _ : state) {
        for (const line_type &l : pieces) {
            gfx_shadow(l);
            gfx_line(l);
        }
        benchmark::ClobberMemory();
    }
    set_pixel_counters(state, gfx_pixels);
}

}  // namespace

long our_line_pixels()
{
    return our_pixels;
}

long gfx_line_pixels()
{
    return gfx_pixels;
}

void register_line_benchmarks()
{
    build_lines();
    count_pixels();
    benchmark::RegisterBenchmark("line/draw_line", our_lines)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("line/gfx_lineRGBA", gfx_lines)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("line/gfx_lineRGBA_shadow", gfx_lines_with_shadow)
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace bench

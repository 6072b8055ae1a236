// Fuzz target for the line rasteriser: any coordinates and colours, drawn into surfaces of
// every pixel size that are framed by guard bands. No pixel may land outside the 480x272
// area, and every call must return (libFuzzer's -timeout catches one that does not).
//
// The input is a run of 23-byte records, one call each:
//   byte 0       low two bits: draw_line, draw_thick_line, sdl_drawline, drawvertline;
//                next two bits: 8, 16, 24 or 32 bits per pixel
//   bytes 1-16   four 32-bit ints, little-endian: x1, y1, x2, y2 (drawvertline: x, y1, y2)
//   bytes 17-22  the two colours, r g b each
// A short last record is filled up with zeros.
#include "render/line.h"
#include "render/target.h"
#include "soak/guarded_surface.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t record_size = 23;
constexpr std::size_t max_records = 8;  // enough lines to mix; keeps one input fast
constexpr int margin = 8;               // guard pixels on each side

std::array<guarded_surface, 4> surfaces;

int32_t read_int(const unsigned char *bytes)
{
    const uint32_t value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 |
                           uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return static_cast<int32_t>(value);
}

const char *call_name(int call)
{
    static constexpr const char *names[] = {"draw_line", "draw_thick_line", "sdl_drawline",
                                            "drawvertline"};
    return names[call];
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    for (int k = 0; k < 4; ++k) {
        if (!make_guarded_surface(surfaces[k], 8 * (k + 1), margin)) {
            std::fprintf(stderr, "line_fuzz: no %d-bit surface: %s\n", 8 * (k + 1),
                         SDL_GetError());
            std::abort();
        }
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    for (std::size_t n = 0; n < max_records && n * record_size < size; ++n) {
        unsigned char record[record_size] = {};
        std::memcpy(record, data + n * record_size,
                    std::min(record_size, size - n * record_size));
        const int call = record[0] & 3;
        guarded_surface &surface = surfaces[(record[0] >> 2) & 3];
        const int32_t a = read_int(record + 1);
        const int32_t b = read_int(record + 5);
        const int32_t c = read_int(record + 9);
        const int32_t d = read_int(record + 13);
        const render::color_type c1{record[17], record[18], record[19]};
        const render::color_type c2{record[20], record[21], record[22]};

        render::set_target(surface.view);
        switch (call) {
        case 0: render::draw_line(a, b, c1, c, d, c2); break;
        case 1: render::draw_thick_line(a, b, c1, c, d, c2); break;
        case 2: render::sdl_drawline(a, b, c1, c, d, c2); break;
        default: render::drawvertline(a, b, c1, c, c2); break;
        }
        render::set_target(nullptr);

        const long changed = first_changed_guard(surface);
        if (changed >= 0) {
            std::fprintf(stderr, "line_fuzz: %s(%d, %d, %d, %d) at %d bits wrote outside the "
                                 "screen, at %s\n",
                         call_name(call), a, b, c, d, 8 * surface.bytes_per_pixel,
                         describe_offset(surface, changed).c_str());
            std::abort();
        }
    }
    return 0;
}

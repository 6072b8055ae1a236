// Test support for the renderer: a whole-screen comparison against an expected picture
// (listed pixels over one background colour), reporting the first differences.
#pragma once

#include "support/screen_fixture.h"

#include "render/target.h"

#include <map>
#include <sstream>
#include <string>
#include <utility>

// Expected pixel values by (x, y); every pixel not listed must hold the background.
using picture = std::map<std::pair<int, int>, Uint32>;

// Compares all 480 x 272 pixels of the surface with the picture; empty string when equal.
inline std::string screen_differences(SDL_Surface *surface, const picture &expected,
                                      Uint32 background)
{
    std::ostringstream out;
    int count = 0;
    for (int y = 0; y < render::screen_height; ++y)
        for (int x = 0; x < render::screen_width; ++x) {
            const auto it = expected.find({x, y});
            const Uint32 want = it == expected.end() ? background : it->second;
            const Uint32 got = read_pixel(surface, x, y);
            if (got != want && ++count <= 12)
                out << " (" << x << "," << y << ") got 0x" << std::hex << got << " want 0x"
                    << want << std::dec;
        }
    if (count)
        out << " -- " << count << " pixels differ";
    return out.str();
}

// Base for renderer tests: a white screen, so that black shadows and black ends show.
class RenderTest : public ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        fill(255, 255, 255);
    }
    Uint32 white() const { return mapped(255, 255, 255); }
    Uint32 black() const { return mapped(0, 0, 0); }
    std::string differences(const picture &expected) const
    {
        return screen_differences(render::screen, expected, white());
    }
};

// The background under every play frame: copied row by row when it can only be a straight
// copy, handed to SDL when a colour key or a clip rectangle makes the blit do more. Either
// way the frame must show what SDL_BlitSurface shows.
#include "play_fixture.h"

#include "play/game.h"
#include "render/target.h"

#include <functional>

namespace {

// A region no sprite, text or shadow reaches with the ship dead and the field empty.
constexpr int left = 250, top = 60, right = 470, bottom = 200;

class BackgroundTest : public PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        // Detail in every pixel, so a shifted or skipped row shows.
        SDL_Surface *b = render::bkgd;
        for (int y = 0; y < b->h; ++y)
            for (int x = 0; x < b->w; ++x) {
                SDL_Rect dot{Sint16(x), Sint16(y), 1, 1};
                SDL_FillRect(b, &dot, SDL_MapRGB(b->format, Uint8(x), Uint8(y), Uint8(x ^ y)));
            }
        play::player_alive = 0;
        play::player_die_timer = 1000;  // no respawn during the test
    }
};

struct background_case {
    const char *name;
    std::function<void()> prepare;  // what is set on the surfaces before the frame
};

TEST_F(BackgroundTest, FrameShowsWhatTheBlitShows)
{
    const background_case cases[] = {
        {"plain copy", [] {}},
        {"colour key",
         [] {
             // A value the region holds, so that some pixels must keep the old screen.
             SDL_Surface *b = render::bkgd;
             SDL_SetColorKey(b, SDL_SRCCOLORKEY, read_pixel(b, 300, 100));
         }},
        {"clip rectangle",
         [] {
             SDL_Rect clip{300, 100, 60, 40};
             SDL_SetClipRect(render::screen, &clip);
         }},
    };
    SDL_Surface *screen = render::screen;
    SDL_Surface *expected = SDL_ConvertSurface(screen, screen->format, SDL_SWSURFACE);
    ASSERT_NE(expected, nullptr);
    for (const background_case &c : cases) {
        fill(200, 10, 10);
        c.prepare();
        SDL_FillRect(expected, nullptr, SDL_MapRGB(expected->format, 200, 10, 10));
        SDL_Rect clip;
        SDL_GetClipRect(screen, &clip);
        SDL_SetClipRect(expected, &clip);
        SDL_BlitSurface(render::bkgd, nullptr, expected, nullptr);
        frames(1);
        int wrong = 0, old = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                wrong += pixel(x, y) != read_pixel(expected, x, y);
                old += pixel(x, y) == mapped(200, 10, 10);
            }
        EXPECT_EQ(wrong, 0) << c.name;
        if (c.name[0] == 'p')
            EXPECT_EQ(old, 0) << "the plain copy left pixels of the old screen";
        else
            EXPECT_GT(old, 0) << c.name << " was not honoured";
        SDL_SetColorKey(render::bkgd, 0, 0);
        SDL_SetClipRect(screen, nullptr);
    }
    SDL_FreeSurface(expected);
}

}  // namespace

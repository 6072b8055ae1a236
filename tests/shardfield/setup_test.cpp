// Start-up inside the test process, on the dummy driver with the real pictures: what
// setup leaves behind for the game, and the seeding of rand.
#include "render/target.h"
#include "shardfield/setup.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

unsigned int wall_clock_ms()
{
    using namespace std::chrono;
    return static_cast<unsigned int>(
        duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

class Setup : public ::testing::Test {
protected:
    void TearDown() override { shardfield::finish(); }

    // Runs setup with these arguments after the program name; gives the seed it must
    // have used, found among the wall-clock readings that lie around the call.
    long long run_setup(std::vector<std::string> args)
    {
        args.insert(args.begin(), "shardfield");
        std::vector<char *> argv;
        for (auto &a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const unsigned int before = wall_clock_ms();
        shardfield::setup(static_cast<int>(args.size()), argv.data());
        const unsigned int after = wall_clock_ms();
        const int first = std::rand();
        const int second = std::rand();
        for (unsigned int k = 0; k <= after - before && k < 100000; k++) {
            const unsigned int seed = before + k;  // wraps with the clock's low 32 bits
            std::srand(seed);
            const int a = std::rand();
            const int b = std::rand();
            if (a == first && b == second)
                return seed;
        }
        return -1;
    }

    void expect_display()
    {
        using render::screen;
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen, SDL_GetVideoSurface());
        EXPECT_EQ(screen->w, 480);
        EXPECT_EQ(screen->h, 272);
        EXPECT_EQ(screen->format->BitsPerPixel, 16);

        // The background, ready to blit: the display's size and pixel format.
        using render::bkgd;
        ASSERT_NE(bkgd, nullptr);
        EXPECT_EQ(bkgd->w, 480);
        EXPECT_EQ(bkgd->h, 272);
        EXPECT_EQ(bkgd->format->BitsPerPixel, screen->format->BitsPerPixel);
        EXPECT_EQ(bkgd->format->Rmask, screen->format->Rmask);
        EXPECT_EQ(bkgd->format->Gmask, screen->format->Gmask);
        EXPECT_EQ(bkgd->format->Bmask, screen->format->Bmask);

        char *title = nullptr;
        char *icon_title = nullptr;
        SDL_WM_GetCaption(&title, &icon_title);
        ASSERT_NE(title, nullptr);
        ASSERT_NE(icon_title, nullptr);
        EXPECT_STREQ(title, "Shardfield");
        EXPECT_STREQ(icon_title, "Shardfield");

        EXPECT_EQ(shardfield::js, nullptr) << "the dummy driver has no joystick";
    }
};

TEST_F(Setup, OpensTheWindowAndSeedsFromTheWallClock)
{
    const long long seed = run_setup({});
    EXPECT_NE(seed, -1) << "rand was not seeded from the wall clock during setup";
    EXPECT_EQ(render::fullscreen, 0);
    expect_display();
    ASSERT_NE(render::screen, nullptr);
    EXPECT_EQ(render::screen->flags & SDL_FULLSCREEN, 0u);
}

TEST_F(Setup, OpensFullScreenWhenAsked)
{
    const long long seed = run_setup({"-q", "--fullscreen"});
    EXPECT_NE(seed, -1);
    EXPECT_EQ(render::fullscreen, 1);
    expect_display();
    ASSERT_NE(render::screen, nullptr);
    EXPECT_EQ(render::screen->flags & SDL_FULLSCREEN, Uint32(SDL_FULLSCREEN));
}

// F11 where SDL cannot switch the display it has: the mode is set again, and the new
// display gets a background converted for it. Pointing the target elsewhere than the
// display makes SDL's own switch unusable here.
TEST_F(Setup, SwitchesFullScreenBySettingTheModeAgain)
{
    run_setup({});
    SDL_Surface *old_background = render::bkgd;
    SDL_Surface *elsewhere = SDL_CreateRGBSurface(SDL_SWSURFACE, 480, 272, 16, 0, 0, 0, 0);
    ASSERT_NE(elsewhere, nullptr);
    render::set_target(elsewhere);
    EXPECT_TRUE(render::toggle_fullscreen());
    SDL_FreeSurface(elsewhere);
    EXPECT_EQ(render::fullscreen, 1);
    EXPECT_NE(render::bkgd, old_background) << "converted afresh for the new display";
    expect_display();
    EXPECT_EQ(render::screen->flags & SDL_FULLSCREEN, Uint32(SDL_FULLSCREEN));

    // Back into a window, this time by SDL's own switch on the display.
    EXPECT_TRUE(render::toggle_fullscreen());
    EXPECT_EQ(render::fullscreen, 0);
    expect_display();
    EXPECT_EQ(render::screen->flags & SDL_FULLSCREEN, 0u);
}

TEST(SetVidMode, HonoursTheFullScreenFlagAndNothingElse)
{
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Surface *window = shardfield::set_vid_mode(0);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    EXPECT_EQ(window->w, 480);
    EXPECT_EQ(window->h, 272);
    EXPECT_EQ(window->format->BitsPerPixel, 16);
    EXPECT_EQ(window->flags & SDL_FULLSCREEN, 0u);

    SDL_Surface *full = shardfield::set_vid_mode(SDL_FULLSCREEN | SDL_HWSURFACE);
    ASSERT_NE(full, nullptr) << SDL_GetError();
    EXPECT_EQ(full->w, 480);
    EXPECT_EQ(full->h, 272);
    EXPECT_EQ(full->flags & SDL_FULLSCREEN, Uint32(SDL_FULLSCREEN));
    SDL_Quit();
}

TEST(IconMask, HoldsOneBitPerPixelWithRowsRoundedUpToBytes)
{
    struct Case {
        int w, h;
        std::size_t bytes;
    };
    for (const Case c : {Case{32, 32, 128}, Case{33, 32, 160}, Case{1, 1, 1}, Case{8, 3, 3},
                         Case{9, 3, 6}, Case{0, 7, 0}, Case{31, 1, 4}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        EXPECT_EQ(shardfield::icon_mask_size(c.w, c.h), c.bytes);
    }
}

}  // namespace

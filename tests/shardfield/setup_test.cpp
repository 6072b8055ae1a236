// Start-up inside the test process, on the dummy driver with the real pictures: what
// setup leaves behind for the game, and the seeding of rand.
#include "platform/display.h"
#include "play/game.h"
#include "play/world.h"
#include "render/restore.h"
#include "render/target.h"
#include "shardfield/settings.h"
#include "shardfield/setup.h"
#include "support/events.h"
#include "support/screen_fixture.h"
#include "title/title.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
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

    // What the game draws into: a 480x272 16-bit picture of its own, shown on the display
    // SDL opened at the largest whole scale that fits.
    void expect_display()
    {
        using render::screen;
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->w, 480);
        EXPECT_EQ(screen->h, 272);
        EXPECT_EQ(screen->format->BitsPerPixel, 16);
        EXPECT_EQ(screen->format->Rmask, 0xF800u);  // 5-6-5, as a 16-bit display of SDL's
        EXPECT_EQ(screen->format->Gmask, 0x07E0u);
        EXPECT_EQ(screen->format->Bmask, 0x001Fu);
        SDL_Surface *display = SDL_GetVideoSurface();
        ASSERT_NE(display, nullptr);
        EXPECT_NE(screen, display);
        const render::picture_place_type place =
            shardfield::display_settings.fit == shardfield::fullscreen_fit::sharp
                ? shardfield::place_sharp_picture(display->w, display->h)
                : shardfield::place_picture(display->w, display->h);
        EXPECT_EQ(render::picture_place.scale, place.scale);
        EXPECT_EQ(render::picture_place.x, place.x);
        EXPECT_EQ(render::picture_place.y, place.y);

        // The background, ready to blit: the picture's size and pixel format.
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

    static Uint32 display_flags() { return SDL_GetVideoSurface()->flags; }
};

TEST_F(Setup, OpensTheWindowAndSeedsFromTheWallClock)
{
    const long long seed = run_setup({});
    EXPECT_NE(seed, -1) << "rand was not seeded from the wall clock during setup";
    EXPECT_EQ(render::fullscreen, 0);
    expect_display();
    EXPECT_EQ(display_flags() & SDL_FULLSCREEN, 0u);
}

TEST_F(Setup, OpensFullScreenWhenAsked)
{
    const long long seed = run_setup({"-q", "--fullscreen"});
    EXPECT_NE(seed, -1);
    EXPECT_EQ(render::fullscreen, 1);
    expect_display();
    EXPECT_EQ(display_flags() & SDL_FULLSCREEN, Uint32(SDL_FULLSCREEN));
}

// The background is the picture as SDL_DisplayFormat converts it for a 16-bit display,
// pixel for pixel, as it was when the game drew straight into a 16-bit display.
TEST_F(Setup, TheBackgroundIsConvertedAsForTheDisplay)
{
    run_setup({});
    SDL_Surface *loaded = IMG_Load(shardfield::background_path());
    ASSERT_NE(loaded, nullptr);
    shardfield::close_display();
    ASSERT_NE(SDL_SetVideoMode(480, 272, 16, SDL_HWSURFACE | SDL_DOUBLEBUF), nullptr);
    SDL_Surface *direct = SDL_DisplayFormat(loaded);
    ASSERT_NE(direct, nullptr);
    ASSERT_EQ(direct->format->BitsPerPixel, 16);
    int differ = 0;
    for (int y = 0; y < 272; ++y)
        differ += std::memcmp(static_cast<Uint8 *>(direct->pixels) + y * direct->pitch,
                              static_cast<Uint8 *>(render::bkgd->pixels) + y * render::bkgd->pitch,
                              480 * 2) != 0;
    EXPECT_EQ(differ, 0);
    SDL_FreeSurface(direct);
    SDL_FreeSurface(loaded);
}

// F11: the mode is set again, full screen or back to the window at the size it had; the
// picture and its background are the same surfaces all along, so the game's frames go on
// untouched.
TEST_F(Setup, SwitchesFullScreenBySettingTheModeAgain)
{
    run_setup({});
    SDL_Surface *picture = render::screen;
    SDL_Surface *background = render::bkgd;
    render::note_resize(700, 400);
    render::follow_resize();
    EXPECT_TRUE(render::toggle_fullscreen());
    EXPECT_EQ(render::fullscreen, 1);
    EXPECT_EQ(display_flags() & SDL_FULLSCREEN, Uint32(SDL_FULLSCREEN));
    EXPECT_EQ(render::screen, picture);
    EXPECT_EQ(render::bkgd, background);
    expect_display();

    EXPECT_TRUE(render::toggle_fullscreen());
    EXPECT_EQ(render::fullscreen, 0);
    EXPECT_EQ(display_flags() & SDL_FULLSCREEN, 0u);
    EXPECT_EQ(SDL_GetVideoSurface()->w, 700);
    EXPECT_EQ(SDL_GetVideoSurface()->h, 400);
    EXPECT_EQ(render::screen, picture);
    expect_display();
}

// The player resizes the window: the display follows (the last of a run of resizes, once),
// never smaller than the picture, and not at all in full screen.
TEST_F(Setup, TheDisplayFollowsTheWindowsSize)
{
    run_setup({});
    shardfield::display_settings.fit = shardfield::fullscreen_fit::whole;  // by whole numbers
    struct Case {
        int w, h;          // the size the window was given
        int want_w, want_h;
        int scale, x, y;
    };
    const Case cases[] = {
        {1280, 781, 1280, 781, 2, 160, 118},
        {1500, 900, 1500, 900, 3, 30, 42},
        {300, 200, 480, 272, 1, 0, 0},
        {500, 800, 500, 800, 1, 10, 264},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << "x" << c.h);
        render::note_resize(333, 333);
        render::note_resize(c.w, c.h);
        render::follow_resize();
        EXPECT_EQ(SDL_GetVideoSurface()->w, c.want_w);
        EXPECT_EQ(SDL_GetVideoSurface()->h, c.want_h);
        EXPECT_EQ(render::picture_place.scale, c.scale);
        EXPECT_EQ(render::picture_place.x, c.x);
        EXPECT_EQ(render::picture_place.y, c.y);
    }
    render::toggle_fullscreen();
    const int full_w = SDL_GetVideoSurface()->w;
    render::note_resize(900, 600);
    render::follow_resize();
    EXPECT_EQ(SDL_GetVideoSurface()->w, full_w);
    render::toggle_fullscreen();
    EXPECT_EQ(SDL_GetVideoSurface()->w, 500) << "back at the window's last size";
}

// Each frame shown is the picture enlarged into the middle of the display, on black.
TEST_F(Setup, AFrameShowsThePictureEnlargedAndCentred)
{
    run_setup({});
    shardfield::display_settings.fit = shardfield::fullscreen_fit::whole;  // by whole numbers
    render::note_resize(1280, 781);
    render::follow_resize();
    SDL_FillRect(render::screen, nullptr, SDL_MapRGB(render::screen->format, 40, 80, 120));
    const Uint32 yellow = SDL_MapRGB(render::screen->format, 255, 255, 0);
    SDL_Rect dot = {479, 271, 1, 1};
    SDL_FillRect(render::screen, &dot, yellow);
    render::forget_drawn_areas();  // written behind render's back
    render::show_frame();
    SDL_Surface *display = SDL_GetVideoSurface();
    // A picture's pixel as SDL itself converts it to the display's format.
    auto shown = [display](Uint32 value) {
        SDL_Surface *one = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 16, 0xF800, 0x07E0, 0x001F, 0);
        *static_cast<Uint16 *>(one->pixels) = Uint16(value);
        SDL_Surface *converted = SDL_ConvertSurface(one, display->format, SDL_SWSURFACE);
        const Uint32 pixel = read_pixel(converted, 0, 0);
        SDL_FreeSurface(converted);
        SDL_FreeSurface(one);
        return pixel;
    };
    const Uint32 black = SDL_MapRGB(display->format, 0, 0, 0);
    const Uint32 blue = shown(SDL_MapRGB(render::screen->format, 40, 80, 120));
    EXPECT_EQ(read_pixel(display, 159, 300), black);
    EXPECT_EQ(read_pixel(display, 160, 300), blue);
    EXPECT_EQ(read_pixel(display, 600, 117), black);
    EXPECT_EQ(read_pixel(display, 600, 118), blue);
    EXPECT_EQ(read_pixel(display, 1117, 661), blue);
    const Uint32 mark = shown(yellow);
    EXPECT_EQ(read_pixel(display, 1118, 660), mark);
    EXPECT_EQ(read_pixel(display, 1119, 661), mark);
    EXPECT_EQ(read_pixel(display, 1120, 661), black);
    EXPECT_EQ(read_pixel(display, 1119, 662), black);
}

// A frame shows only what changed: through title and play, a pause and a switch to full
// screen and back, on displays of several sizes, every shown display is the whole picture
// enlarged afresh, and every display pixel that changed lies in what was handed to SDL.
TEST_F(Setup, EachShownFrameIsTheWholePictureAndOnlyWhatChangedIsHandedOn)
{
    run_setup({});
    struct Size {
        int w, h;  // the window's
        shardfield::fullscreen_fit fit;
    };
    using shardfield::fullscreen_fit;
    // Scale 2 beside bars, scale 3 a pixel short of the next cell row, scale 1 off-centre;
    // sharp at the same sizes, and sharp at 1920 x 1080 (a display wider than 4 x 480).
    const Size sizes[] = {{1280, 781, fullscreen_fit::whole}, {1441, 1087, fullscreen_fit::whole},
                          {700, 300, fullscreen_fit::whole},  {1280, 781, fullscreen_fit::sharp},
                          {1441, 1087, fullscreen_fit::sharp}, {700, 300, fullscreen_fit::sharp},
                          {1920, 1080, fullscreen_fit::sharp}};
    std::vector<Uint8> before;
    std::mt19937 gen(37);
    for (const Size &size : sizes) {
        shardfield::display_settings.fit = size.fit;
        render::note_resize(size.w, size.h);
        render::follow_resize();
        title::begin_title();
        bool in_game = false;
        int partial = 0;
        for (int f = 0; f < 160; ++f) {
            SCOPED_TRACE(::testing::Message() << size.w << "x" << size.h << " fit "
                                              << int(size.fit) << " frame " << f);
            if (f == 40) {
                play::begin_game();
                in_game = true;
            }
            if (in_game) {
                const SDLKey keys[] = {SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_RETURN};
                const SDLKey key = keys[gen() % 4];
                push_event(key_event(key, gen() % 2 ? SDL_KEYDOWN : SDL_KEYUP));
                if (f == 90 || f == 95)
                    push_event(key_event(SDLK_p, SDL_KEYDOWN));  // a pause, then on
                if (f == 120 || f == 130)
                    push_event(key_event(SDLK_F11, SDL_KEYDOWN));  // full screen, then back
                if (!play::game_frame())
                    continue;  // paused: nothing to show
            } else {
                title::title_frame();
            }
            SDL_Surface *display = SDL_GetVideoSurface();
            const std::size_t bytes = std::size_t(display->pitch) * display->h;
            before.assign(static_cast<Uint8 *>(display->pixels),
                          static_cast<Uint8 *>(display->pixels) + bytes);
            render::show_frame();
            ASSERT_EQ(display, SDL_GetVideoSurface());

            // The whole picture enlarged onto black, as a new display shows it.
            SDL_Surface *whole = SDL_CreateRGBSurface(
                SDL_SWSURFACE, display->w, display->h, 32, display->format->Rmask,
                display->format->Gmask, display->format->Bmask, display->format->Amask);
            ASSERT_NE(whole, nullptr);
            ASSERT_EQ(whole->pitch, display->pitch);
            SDL_FillRect(whole, nullptr, SDL_MapRGB(display->format, 0, 0, 0));
            shardfield::scale_picture(render::screen, whole, render::picture_place);
            EXPECT_EQ(std::memcmp(whole->pixels, display->pixels, bytes), 0);
            SDL_FreeSurface(whole);

            // Outside the rectangles handed on, the display is as it was.
            const shardfield::shown_area_type &shown = shardfield::last_shown_area();
            if (shown.whole)
                continue;
            ++partial;
            for (int i = 0; i < shown.n; ++i) {
                const SDL_Rect &r = shown.rects[std::size_t(i)];
                ASSERT_LE(r.x + r.w, display->w);
                ASSERT_LE(r.y + r.h, display->h);
                for (int y = r.y; y < r.y + r.h; ++y)
                    std::memcpy(before.data() + std::size_t(y) * display->pitch + r.x * 4,
                                static_cast<Uint8 *>(display->pixels) +
                                    std::size_t(y) * display->pitch + r.x * 4,
                                std::size_t(r.w) * 4);
            }
            EXPECT_EQ(std::memcmp(before.data(), display->pixels, bytes), 0);
        }
        // Most frames are shown in part: the test saw both kinds.
        EXPECT_GT(partial, 100) << size.w << "x" << size.h;
        play::end_game();
    }
}

// On an enlarged picture the mouse still finds the title's menu: a click is taken where it
// lands on the picture; one on the black around it hits nothing.
TEST_F(Setup, TheMouseFindsTheMenuOnTheEnlargedPicture)
{
    run_setup({});
    shardfield::display_settings.fit = shardfield::fullscreen_fit::whole;  // by whole numbers
    render::note_resize(1280, 781);  // scale 2, the picture at (160, 118)
    render::follow_resize();
    struct Case {
        int x, y;  // on the display
        bool done;
        int pending_after;
    };
    const Case cases[] = {
        {160 + 2 * 240, 118 + 2 * 185, true, 0},  // START
        {160 + 2 * 240, 118 + 2 * 205, true, 1},  // CONTINUE
        {240, 185, false, 1},                     // START's place on the picture itself
        {100, 118 + 2 * 185, false, 1},           // beside the picture
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
        title::begin_title();
        play::game_pending = 1;
        SDL_Event click = mouse_button_event(c.x, c.y, SDL_BUTTON_LEFT, SDL_MOUSEBUTTONDOWN);
        ASSERT_EQ(SDL_PushEvent(&click), 0);
        title::title_frame();
        EXPECT_EQ(title::title_done(), c.done);
        EXPECT_EQ(play::game_pending, c.pending_after);
    }
}

// The settings file's display settings: the window's first size, full screen at the start,
// and full screen stretched by SDL (fill) on a display of the picture's size.
TEST_F(Setup, TheSettingsChooseTheFirstDisplay)
{
    const std::string home = std::getenv("HOME");
    const std::string file = home + "/display.ini";
    std::ofstream(file) << "scale = 2\n";
    run_setup({"--settings", file});
    EXPECT_EQ(SDL_GetVideoSurface()->w, 960);
    EXPECT_EQ(SDL_GetVideoSurface()->h, 544);
    EXPECT_EQ(render::picture_place.scale, 2);
    shardfield::finish();

    std::ofstream(file) << "fullscreen = yes\nfullscreen_scale = fill\n";
    run_setup({"--settings", file});
    EXPECT_EQ(render::fullscreen, 1);
    EXPECT_EQ(display_flags() & SDL_FULLSCREEN, Uint32(SDL_FULLSCREEN));
    EXPECT_EQ(SDL_GetVideoSurface()->w, 480);
    EXPECT_EQ(SDL_GetVideoSurface()->h, 272);
    EXPECT_EQ(render::picture_place.scale, 1);
    shardfield::reset_settings();
    std::remove(file.c_str());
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

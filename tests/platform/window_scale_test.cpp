#include "platform/window_scale.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

using shardfield::set_presentation_defaults;
using shardfield::first_window_scale;
using shardfield::window_scale_for_desktop;

struct DesktopCase {
    int w, h;
    int scale;  // the largest s with 480 s <= 4/5 w and 272 s <= 4/5 h, at least 1
};

TEST(WindowScale, LargestWholeScaleInFourFifthsOfTheDesktop)
{
    const DesktopCase cases[] = {
        {1280, 800, 2},    // 1024 / 480 = 2.13, 640 / 272 = 2.35
        {1920, 1080, 3},   // 1536 / 480 = 3.2, 864 / 272 = 3.18
        {2560, 1440, 4},   // 2048 / 480 = 4.27, 1152 / 272 = 4.24
        {3840, 2160, 6},   // 3072 / 480 = 6.4, 1728 / 272 = 6.35
        {1366, 768, 2},    // 1092.8 / 480 = 2.28, 614.4 / 272 = 2.26
        {3840, 1080, 3},   // a wide desktop: its height decides
        {1200, 2400, 2},   // a tall one: its width decides
        {1200, 680, 2},    // exactly four fifths is still inside
        {1199, 680, 1},    // one pixel short of 2 in width
        {1200, 679, 1},    // one pixel short of 2 in height
        {640, 480, 1},
        {480, 272, 1},
        {320, 200, 1},     // smaller than the picture: never below 1
        {0, 0, 1},         // the driver could not tell
        {1920, 0, 1},
        {-1920, 1080, 1},
        {INT_MAX, INT_MAX, static_cast<int>(4LL * INT_MAX / (5 * 480))},  // no overflow
    };
    for (const DesktopCase &c : cases)
        EXPECT_EQ(window_scale_for_desktop(c.w, c.h), c.scale) << c.w << "x" << c.h;
}

// Each test starts with the display variables unset and puts back what was there.
class DisplayDefaults : public ::testing::Test {
protected:
    static constexpr std::array<const char *, 5> names = {
        "SDL12COMPAT_WINDOW_SCALING", "SDL12COMPAT_SCALE_METHOD", "SDL_RENDER_DRIVER",
        "SDL_FRAMEBUFFER_ACCELERATION", "SDL_VIDEO_X11_WMCLASS"};

    void SetUp() override
    {
        for (std::size_t i = 0; i < names.size(); i++) {
            if (const char *value = std::getenv(names[i]))
                saved[i] = value;
        }
        clear();
    }

    static void clear()
    {
        for (const char *name : names)
            unsetenv(name);
    }

    void TearDown() override
    {
        for (std::size_t i = 0; i < names.size(); i++) {
            if (saved[i])
                setenv(names[i], saved[i]->c_str(), 1);
            else
                unsetenv(names[i]);
        }
    }

    static std::string env(const char *name)
    {
        const char *value = std::getenv(name);
        return value != nullptr ? value : "<unset>";
    }

    std::array<std::optional<std::string>, 5> saved;
};

TEST_F(DisplayDefaults, WithAGpuOnlyTheFilterIsChosen)
{
    set_presentation_defaults(true);
    EXPECT_EQ(env("SDL_VIDEO_X11_WMCLASS"), "shardfield");
    EXPECT_EQ(env("SDL12COMPAT_SCALE_METHOD"), "nearest");
    EXPECT_EQ(env("SDL_RENDER_DRIVER"), "<unset>");
    EXPECT_EQ(env("SDL_FRAMEBUFFER_ACCELERATION"), "<unset>");
    EXPECT_EQ(env("SDL12COMPAT_WINDOW_SCALING"), "<unset>");
}

TEST_F(DisplayDefaults, WithoutAGpuSdlsSoftwareRendererIsChosen)
{
    set_presentation_defaults(false);
    EXPECT_EQ(env("SDL12COMPAT_SCALE_METHOD"), "nearest");
    EXPECT_EQ(env("SDL_RENDER_DRIVER"), "software");
    EXPECT_EQ(env("SDL_FRAMEBUFFER_ACCELERATION"), "0");
}

TEST_F(DisplayDefaults, TheWindowsFirstScaleIsTheSettingsElseThePlayersElseTheDesktops)
{
    struct Case {
        int settings;
        const char *variable;  // SDL12COMPAT_WINDOW_SCALING, or null for unset
        double scale;
    };
    const Case cases[] = {
        {0, nullptr, 3}, {4, nullptr, 4}, {1, nullptr, 1},
        {0, "1.5", 1.5}, {2, "1.5", 2},   {0, "2", 2},
        {0, "16", 16},   {0, "0.5", 3},   {0, "17", 3},
        {0, "two", 3},   {0, "2x", 3},    {0, "", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variable != nullptr ? c.variable : "unset");
        clear();
        if (c.variable != nullptr)
            setenv("SDL12COMPAT_WINDOW_SCALING", c.variable, 1);
        EXPECT_EQ(first_window_scale(c.settings, 1920, 1080), c.scale) << c.settings;
    }
    clear();
    EXPECT_EQ(first_window_scale(0, 0, 0), 1);
}

TEST_F(DisplayDefaults, ThePlayersOwnSettingsWin)
{
    setenv("SDL12COMPAT_WINDOW_SCALING", "1.5", 1);
    setenv("SDL12COMPAT_SCALE_METHOD", "linear", 1);
    setenv("SDL_RENDER_DRIVER", "opengl", 1);
    setenv("SDL_FRAMEBUFFER_ACCELERATION", "1", 1);
    setenv("SDL_VIDEO_X11_WMCLASS", "mine", 1);
    set_presentation_defaults(false);
    EXPECT_EQ(env("SDL12COMPAT_WINDOW_SCALING"), "1.5");
    EXPECT_EQ(env("SDL12COMPAT_SCALE_METHOD"), "linear");
    EXPECT_EQ(env("SDL_RENDER_DRIVER"), "opengl");
    EXPECT_EQ(env("SDL_FRAMEBUFFER_ACCELERATION"), "1");
    EXPECT_EQ(env("SDL_VIDEO_X11_WMCLASS"), "mine");
}

// The renderer and the framebuffer setting only make sense as a pair: a player who chose
// either one keeps the other as SDL's own default.
TEST_F(DisplayDefaults, OneRendererSettingOfThePlayersKeepsBothOursOut)
{
    const char *pair[2] = {"SDL_RENDER_DRIVER", "SDL_FRAMEBUFFER_ACCELERATION"};
    for (int given = 0; given < 2; given++) {
        clear();
        setenv(pair[given], "opengl", 1);
        set_presentation_defaults(false);
        EXPECT_EQ(env(pair[given]), "opengl") << pair[given];
        EXPECT_EQ(env(pair[1 - given]), "<unset>") << pair[given];
        EXPECT_EQ(env("SDL12COMPAT_SCALE_METHOD"), "nearest") << pair[given];
    }
}

}  // namespace

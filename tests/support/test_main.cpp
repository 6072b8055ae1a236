// Every test process runs headless and away from the real home directory: SDL uses its
// dummy video driver, HOME points at a fresh temporary folder, and no XDG_CONFIG_HOME leads
// to the player's own settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

int main(int argc, char **argv)
{
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("XDG_CONFIG_HOME");
    char home_template[] = "/tmp/shardfield-test-home-XXXXXX";
    if (const char *home = mkdtemp(home_template))
        setenv("HOME", home, 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A seeded game with scripted input unfolds the same way every time: the same frames on
// the screen and the same world at the end.
#include "play/game.h"
#include "play/world.h"
#include "play_fixture.h"
#include "render/target.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace play;

namespace {

struct replay {
    std::vector<uint64_t> frame_hashes;
    std::vector<unsigned char> world;
    int32_t live_asteroids_at_end;
};

uint64_t screen_hash()
{
    const SDL_Surface *s = render::screen;
    const auto *p = static_cast<const unsigned char *>(s->pixels);
    uint64_t h = 1469598103934665603u;
    for (int i = 0; i < s->pitch * s->h; ++i)
        h = (h ^ p[i]) * 1099511628211u;
    return h;
}

void key(Uint8 type, SDLKey sym)
{
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
}

replay run(unsigned seed)
{
    srand(seed);
    game_pending = 0;
    begin_game();
    replay r;
    for (int f = 0; f < 600; ++f) {
        if (f % 90 == 10)
            key(SDL_KEYDOWN, SDLK_LEFT);
        if (f % 90 == 40)
            key(SDL_KEYUP, SDLK_LEFT);
        if (f % 120 == 60)
            key(SDL_KEYDOWN, SDLK_UP);
        if (f % 120 == 75)
            key(SDL_KEYUP, SDLK_UP);
        if (f % 6 == 0)
            key(SDL_KEYDOWN, SDLK_RETURN);
        if (f % 200 == 150)
            key(SDL_KEYDOWN, SDLK_LSHIFT);
        game_frame();
        r.frame_hashes.push_back(screen_hash());
    }
    r.world = world_bytes();
    r.live_asteroids_at_end = live_asteroids;
    return r;
}

}  // namespace

TEST_F(PlayTest, TheSameSeedAndInputGiveTheSameGame)
{
    const replay first = run(2024);
    const int score_reached = score;
    const replay second = run(2024);
    EXPECT_EQ(first.frame_hashes, second.frame_hashes);
    EXPECT_EQ(first.world, second.world);
    EXPECT_EQ(first.live_asteroids_at_end, second.live_asteroids_at_end);
    EXPECT_GT(score_reached, 0);  // the script does shoot asteroids

    const replay other = run(2025);
    EXPECT_NE(first.frame_hashes, other.frame_hashes);
}

// A seeded game with scripted input unfolds the same way every time: the same frames on
// the screen and the same world at the end.
#include "play/game.h"
#include "play/world.h"
#include "play_fixture.h"
#include "render/target.h"
#include "shardfield/settings.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace play;

namespace {

struct replay {
    std::vector<uint64_t> frame_hashes;
    std::vector<unsigned char> world;
    int32_t live_asteroids_at_end;
    int32_t frames_counted;
    int next_rand;  // the generator's state after the run
};

void key(Uint8 type, SDLKey sym)
{
    SDL_Event e{};
    e.type = type;
    e.key.type = type;
    e.key.keysym.sym = sym;
    SDL_PushEvent(&e);
}

// A pause put in before one step of the script: it runs its paused frames and leaves the
// event that resumes queued, ahead of that step's own input.
using pause_plan = void (*)();

// The key the player presses for an action whose default key is `key`.
using key_choice = SDLKey (*)(SDLKey key);
SDLKey default_key(SDLKey key)
{
    return key;
}

replay run(unsigned seed, int pause_at = -1, pause_plan pause = nullptr,
           key_choice chosen = default_key)
{
    srand(seed);
    game_pending = 0;
    begin_game();
    replay r;
    for (int f = 0; f < 600; ++f) {
        if (f == pause_at)
            pause();
        if (f % 90 == 10)
            key(SDL_KEYDOWN, chosen(SDLK_LEFT));
        if (f % 90 == 40)
            key(SDL_KEYUP, chosen(SDLK_LEFT));
        if (f % 120 == 60)
            key(SDL_KEYDOWN, chosen(SDLK_UP));
        if (f % 120 == 75)
            key(SDL_KEYUP, chosen(SDLK_UP));
        if (f % 6 == 0)
            key(SDL_KEYDOWN, chosen(SDLK_RETURN));
        if (f % 200 == 150)
            key(SDL_KEYDOWN, chosen(SDLK_LSHIFT));
        EXPECT_TRUE(game_frame());
        EXPECT_EQ(paused, 0);
        r.frame_hashes.push_back(screen_hash());
    }
    r.world = world_bytes();
    r.live_asteroids_at_end = live_asteroids;
    r.frames_counted = frame_count;
    r.next_rand = rand();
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

// A pause, whichever way it begins and ends and whatever is pressed meanwhile, leaves the
// game as if it had not happened: the same frames, world and random numbers afterwards.
TEST_F(PlayTest, APauseLeavesTheGameAsItWould)
{
    const pause_plan by_key = [] {
        const auto world = world_bytes();
        const int32_t counted = frame_count;
        push_key(SDL_KEYDOWN, SDLK_p);
        EXPECT_TRUE(game_frame()) << "the pause picture is shown";
        EXPECT_EQ(paused, pause_by_key);
        push_key(SDL_KEYDOWN, SDLK_RETURN);  // no shot, neither now nor later
        push_key(SDL_KEYUP, SDLK_RETURN);
        push_key(SDL_KEYDOWN, SDLK_UP);
        push_key(SDL_KEYUP, SDLK_UP);
        push_key(SDL_KEYDOWN, SDLK_F11);
        for (int i = 0; i < 30; ++i)
            game_frame();
        push_key(SDL_KEYDOWN, SDLK_F11);
        push_key(SDL_KEYDOWN, SDLK_SPACE);  // a pause by key waits for P or Pause
        push_active(0, SDL_APPINPUTFOCUS);
        game_frame();
        EXPECT_EQ(paused, pause_by_key);
        EXPECT_EQ(render::fullscreen, 0);
        EXPECT_EQ(world_bytes(), world);
        EXPECT_EQ(frame_count, counted);
        push_key(SDL_KEYDOWN, SDLK_PAUSE);
    };
    const pause_plan by_window = [] {
        const auto world = world_bytes();
        push_active(0, SDL_APPMOUSEFOCUS | SDL_APPINPUTFOCUS);
        EXPECT_TRUE(game_frame());
        EXPECT_EQ(paused, pause_by_window);
        push_active(0, SDL_APPACTIVE);  // minimised as well
        for (int i = 0; i < 20; ++i)
            EXPECT_FALSE(game_frame()) << "nothing new to flip";
        push_active(1, SDL_APPACTIVE | SDL_APPINPUTFOCUS);
        EXPECT_TRUE(game_frame()) << "shown again, with the pause picture";
        EXPECT_EQ(paused, pause_by_window);
        EXPECT_EQ(world_bytes(), world);
        push_key(SDL_KEYDOWN, SDLK_LEFT);  // resumes, and does nothing else
        push_key(SDL_KEYUP, SDLK_LEFT);
    };
    const replay plain = run(2024);
    for (pause_plan plan : {by_key, by_window}) {
        const replay with_pause = run(2024, 100, plan);
        EXPECT_EQ(with_pause.frame_hashes, plain.frame_hashes);
        EXPECT_EQ(with_pause.world, plain.world);
        EXPECT_EQ(with_pause.live_asteroids_at_end, plain.live_asteroids_at_end);
        EXPECT_EQ(with_pause.frames_counted, plain.frames_counted);
        EXPECT_EQ(with_pause.next_rand, plain.next_rand);
    }
}

// The scripted game above, folded into one number: frames, world, frame count and the
// generator's state at the end. The number was taken from the game before it could pause
// or switch to full screen, so the frames of play are still the ones they were.
namespace {

// The whole scripted game folded into one number.
uint64_t fold_replay(const replay &r)
{
    uint64_t h = 1469598103934665603u;
    auto fold = [&h](uint64_t v) {
        for (int i = 0; i < 8; ++i)
            h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211u;
    };
    for (uint64_t f : r.frame_hashes)
        fold(f);
    for (unsigned char b : r.world)
        fold(b);
    fold(uint64_t(uint32_t(r.live_asteroids_at_end)));
    fold(uint64_t(uint32_t(r.frames_counted)));
    fold(uint64_t(uint32_t(r.next_rand)));
    return h;
}

}  // namespace

TEST_F(PlayTest, TheScriptedGameIsTheOneOfBefore)
{
    const uint64_t h = fold_replay(run(2024));
    EXPECT_EQ(h, 0x45943faff7f9af62u) << std::hex << h;
}

// The same game played with keys of the player's choice, read from a settings file; and
// with a settings file that changes nothing.
TEST_F(PlayTest, TheScriptedGameWithTheKeysOfASettingsFileIsTheSameGame)
{
    const char *files[] = {
        "",
        "# nothing but a comment\n",
        "rotate_left = a\nthrust = w, button 0\nfire = space, k\nback_into_play = b\n",
    };
    const key_choice choices[] = {
        default_key,
        default_key,
        [](SDLKey key) {
            switch (key) {
            case SDLK_LEFT: return SDLK_a;
            case SDLK_UP: return SDLK_w;
            case SDLK_RETURN: return SDLK_k;
            case SDLK_LSHIFT: return SDLK_b;
            default: return key;
            }
        },
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        FILE *quiet = std::fopen("/dev/null", "w");
        EXPECT_EQ(shardfield::read_settings_text("test.ini", files[i], quiet), 0);
        std::fclose(quiet);
        const uint64_t h = fold_replay(run(2024, -1, nullptr, choices[i]));
        shardfield::reset_settings();
        EXPECT_EQ(h, 0x45943faff7f9af62u) << std::hex << h;
    }
    // The defaults' keys no longer steer: the same script with them is another game.
    FILE *quiet = std::fopen("/dev/null", "w");
    shardfield::read_settings_text("test.ini", files[2], quiet);
    std::fclose(quiet);
    const uint64_t other = fold_replay(run(2024));
    shardfield::reset_settings();
    EXPECT_NE(other, 0x45943faff7f9af62u);
}

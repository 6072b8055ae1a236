// Nothing is allocated per frame: heap allocations counted across many frames of play
// (thrust, turns, shots, crashes, new levels) and of the title screen, on the dummy display
// over a background. The input is queued before each frame and outside the count; the
// count covers the whole frame body, SDL's event polling and blit included.
#include "play/game.h"
#include "play/world.h"
#include "render/target.h"
#include "replay/replay.h"
#include "saved/state_file.h"
#include "support/alloc_counter.h"
#include "support/events.h"
#include "support/screen_fixture.h"
#include "title/title.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int warm_up_frames = 50;  // SDL sets up its event queue on first use
constexpr int counted_frames = 3000;

void push_key(SDLKey key, bool down)
{
    push_event(key_event(key, down ? SDL_KEYDOWN : SDL_KEYUP));
}

void push_button(Uint8 button, bool down)
{
    push_event(joy_button_event(button, down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP));
}

// A steady mix of everything a frame can be asked to do: turning both ways, thrust on
// and off, shots from the keyboard and the joystick, forcing the ship back in.
void push_input(int frame)
{
    if (frame % 50 == 0)
        push_key(SDLK_LEFT, frame % 100 == 0);
    if (frame % 70 == 0)
        push_key(SDLK_RIGHT, frame % 140 == 0);
    if (frame % 90 == 0)
        push_key(SDLK_UP, frame % 180 == 0);
    if (frame % 5 == 0)
        push_key(SDLK_RETURN, true);
    if (frame % 13 == 0)
        push_button(1, true);
    if (frame % 200 == 0)
        push_key(SDLK_LSHIFT, frame % 400 == 0);
}

class AllocationTest : public ScreenTest {
protected:
    void SetUp() override
    {
        if (!alloc_counter::available())
            GTEST_SKIP() << "AddressSanitizer owns malloc here; allocations are counted in "
                            "the plain build";
        ScreenTest::SetUp();
        background = SDL_CreateRGBSurface(SDL_SWSURFACE, 480, 272, 16, 0xf800, 0x07e0,
                                          0x001f, 0);
        ASSERT_NE(background, nullptr) << SDL_GetError();
        SDL_FillRect(background, nullptr, mapped(20, 0, 40));
        render::set_background(background);
        play::game_pending = 0;
    }

    void TearDown() override
    {
        if (!alloc_counter::available())
            return;
        render::set_background(nullptr);
        if (background)
            SDL_FreeSurface(background);
        play::game_pending = 0;
        ScreenTest::TearDown();
    }

    SDL_Surface *background = nullptr;
};

TEST_F(AllocationTest, TheCounterSeesAllocationsInOurCodeAndInSdl)
{
    // Through a volatile pointer and a direct operator call, which the compiler may not
    // drop the way it may drop a new-expression.
    void *(*volatile allocate)(std::size_t) = std::malloc;
    long before = alloc_counter::allocations();
    std::free(allocate(16));
    ::operator delete(::operator new(16));
    EXPECT_EQ(alloc_counter::allocations() - before, 2);

    before = alloc_counter::allocations();
    SDL_FreeSurface(SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 16, 0xf800, 0x07e0, 0x001f, 0));
    EXPECT_GE(alloc_counter::allocations() - before, 1);
}

TEST_F(AllocationTest, PlayFramesAllocateNothing)
{
    srand(7);
    play::begin_game();
    int32_t lowest_lives = play::lives;
    int32_t first_level = play::level;
    long allocations = 0;
    for (int frame = 1; frame <= warm_up_frames + counted_frames; ++frame) {
        push_input(frame);
        const long before = alloc_counter::allocations();
        play::game_frame();
        if (frame > warm_up_frames)
            allocations += alloc_counter::allocations() - before;
        lowest_lives = std::min(lowest_lives, play::lives);
        if (play::done) {  // game over: straight into the next game
            play::end_game();
            play::begin_game();
        }
    }
    play::end_game();
    std::printf("allocations in %d play frames: %ld\n", counted_frames, allocations);
    EXPECT_EQ(allocations, 0);
    // The frames did more than stand still: the ship crashed and the score moved.
    EXPECT_LT(lowest_lives, 7);
    EXPECT_TRUE(play::score > 0 || play::level > first_level);
}

TEST_F(AllocationTest, TitleFramesAllocateNothing)
{
    play::score = 1234;
    play::high = 5678;
    title::begin_title();
    long allocations = 0;
    for (int frame = 1; frame <= warm_up_frames + counted_frames; ++frame) {
        const long before = alloc_counter::allocations();
        title::title_frame();
        if (frame > warm_up_frames)
            allocations += alloc_counter::allocations() - before;
    }
    std::printf("allocations in %d title frames: %ld\n", counted_frames, allocations);
    EXPECT_EQ(allocations, 0);
    EXPECT_FALSE(title::title_done());
}

// Play frames while they are recorded, and while that recording plays back (which checks
// every frame as it goes), allocate nothing either.
TEST_F(AllocationTest, RecordedAndReplayedFramesAllocateNothing)
{
    struct stray {
        int status;
    };
    shardfield::set_playback_ending([](int status) { throw stray{status}; });
    const std::string path = std::string(std::getenv("HOME")) + "/frames.sfr";
    const auto run = [&](bool recording) {
        // Both runs start from the same world, free pool slots included, as every run of
        // the program does.
        shardfield::drop_saved_game();
        unsigned int seed = 11;
        shardfield::prepare_replay(seed);
        std::srand(seed);
        shardfield::start_run();
        play::game_pending = 0;
        play::begin_game();
        long allocations = 0;
        for (int frame = 1; frame <= warm_up_frames + counted_frames; ++frame) {
            if (recording)
                push_input(frame);
            const long before = alloc_counter::allocations();
            play::game_frame();
            if (frame > warm_up_frames)
                allocations += alloc_counter::allocations() - before;
            if (play::done) {
                play::end_game();
                play::begin_game();
            }
        }
        return allocations;
    };
    shardfield::replay_options.record_path = path;
    const long recorded = run(true);
    shardfield::end_recording();
    shardfield::forget_replays();
    shardfield::replay_options.play_path = path;
    shardfield::replay_options.timedemo = true;
    long replayed = -1;
    try {
        replayed = run(false);
    } catch (const stray &) {
        ADD_FAILURE() << "the playback strayed from the recording";
    }
    shardfield::forget_replays();
    shardfield::set_playback_ending(nullptr);
    std::remove(path.c_str());
    std::printf("allocations in %d recorded and %d replayed play frames: %ld, %ld\n",
                counted_frames, counted_frames, recorded, replayed);
    EXPECT_EQ(recorded, 0);
    EXPECT_EQ(replayed, 0);
}

}  // namespace

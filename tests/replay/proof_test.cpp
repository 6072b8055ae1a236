// The replay's proof: the generator's state read on the desktop is glibc's word for word
// (so that the browser's copy hashes the same), reading it draws nothing, and the hashes
// change with any part of the world or any pixel of the frame.
#include "replay/proof.h"

#include "platform/glibc_random.h"
#include "platform/platform.h"
#include "play/game.h"
#include "play/window.h"
#include "play/world.h"
#include "render/target.h"
#include "saved/state_file.h"
#include "support/screen_fixture.h"
#include "title/title.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

using namespace shardfield;

namespace {

// Checks the values a playback is compared by. The first test runs the C library's generator and
// the program's own copy side by side, seeded alike and drawn from alike, and compares their state
// and their next numbers. The hasher test feeds one run of bytes in pieces of several sizes. The
// remaining tests take a hash, alter the global world or the screen, and hash again; since that
// state is shared, they reset it between cases.
TEST(Proof, GeneratorStateIsGlibcsWordForWordAndDrawsNothing)
{
    for (unsigned int seed : {1u, 42u, 2147483648u, 4294967295u}) {
        // glibc's default generator walks a table of 31 words, so 31 draws bring its two positions
        // back to where they began and 30 leave them one step short.
        for (int draws : {0, 1, 30, 31, 1000}) {
            SCOPED_TRACE("seed " + std::to_string(seed) + ", " + std::to_string(draws) + " draws");
            std::srand(seed);
            glibc_srand(seed);
            for (int i = 0; i < draws; ++i) {
                std::rand();
                glibc_rand();
            }
            uint32_t desktop[generator_words], copy[generator_words];
            generator_state(desktop);
            glibc_state(copy);
            EXPECT_EQ(std::memcmp(desktop, copy, sizeof desktop), 0);
            // A second look right before the draws: had it used up a number, std::rand() would run
            // one ahead of glibc_rand() and the sequences below would part.
            generator_state(desktop);
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ(std::rand(), glibc_rand()) << "draw " << i << " after the look";
        }
    }
}

TEST(Proof, HasherGivesTheSameHashHoweverTheBytesAreCut)
{
    std::vector<unsigned char> bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 3);
    hasher whole;
    whole.add(bytes.data(), bytes.size());
    // Most of these do not divide 1000: with 33 the last of 31 pieces holds only 10 bytes, which
    // is why std::min bounds the length.
    for (std::size_t piece : {1u, 3u, 31u, 32u, 33u, 500u}) {
        hasher cut;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            cut.add(bytes.data() + at, std::min(piece, bytes.size() - at));
        // The same whole hasher is finished once a round, so finish() has to give the same answer
        // when it is repeated.
        EXPECT_EQ(cut.finish(), whole.finish()) << piece;
    }
    hasher shorter;
    shorter.add(bytes.data(), bytes.size() - 1);
    EXPECT_NE(shorter.finish(), whole.finish());
}

TEST(Proof, WorldHashChangesWithEveryPartOfTheWorld)
{
    struct change_case {
        const char *name;
        std::function<void()> change;
    };
    const change_case cases[] = {
        {"a draw of rand", [] { std::rand(); }},
        {"the high score", [] { ++play::high; }},
        {"the level past 255", [] { play::level = 301; }},
        {"an asteroid's outline", [] { ++play::asteroids[19].shape[5].angle; }},
        {"a spark's speed", [] { ++play::bits[49].ym; }},
        {"a turn key held", [] { play::turn_left = 1; }},
        {"the pause", [] { play::paused = play::pause_by_key; }},
        {"the window minimised", [] { play::minimised = 1; }},
        {"the message", [] { std::strcpy(play::zoom_str, "LEVEL 3"); }},
        {"a title letter's speed", [] { ++title::letters[9].vy; }},
        {"the title's outline", [] { ++title::outline.zoom; }},
    };
    for (const change_case &c : cases) {
        SCOPED_TRACE(c.name);
        std::srand(7);
        play::level = 300;
        std::strcpy(play::zoom_str, "LEVEL 2");
        const uint64_t before = world_hash();
        EXPECT_EQ(world_hash(), before) << "the hash itself changed the world";
        c.change();
        EXPECT_NE(world_hash(), before);
        // The world is global, so a change left in place would carry over into the next case and
        // into later tests.
        drop_saved_game();
        play::high = 0;
        play::turn_left = play::paused = play::minimised = 0;
        std::strcpy(play::zoom_str, "LEVEL 2");
        title::letters = {};
        title::outline = {};
    }
}

TEST(Proof, WhatLiesPastTheMessagesEndDoesNotCount)
{
    std::memset(play::zoom_str, 0, sizeof play::zoom_str);
    std::strcpy(play::zoom_str, "EXTRA LIFE");
    // The shorter text ends with its zero at index 7, so the "FE" of "LIFE" stays behind at
    // indexes 8 and 9.
    std::strcpy(play::zoom_str, "LEVEL 2");
    const uint64_t stale = world_hash();
    std::memset(play::zoom_str, 0, sizeof play::zoom_str);
    std::strcpy(play::zoom_str, "LEVEL 2");
    EXPECT_EQ(world_hash(), stale);
    play::zoom_str[0] = '\0';
}

class FrameProof : public ScreenTest {};

TEST_F(FrameProof, FrameHashChangesWithAnyPixel)
{
    fill(10, 20, 30);
    const uint64_t before = frame_hash();
    for (const auto &[x, y] : {std::pair{0, 0}, {479, 0}, {0, 271}, {479, 271}, {240, 136}}) {
        const Uint32 kept = pixel(x, y);
        // The pitch counts bytes and a pixel takes two, so half of it is the step from one row to
        // the next, whatever padding a row has.
        auto *p = static_cast<Uint16 *>(render::screen->pixels) +
                  y * render::screen->pitch / 2 + x;
        *p ^= 1;
        EXPECT_NE(frame_hash(), before) << x << "," << y;
        *p = Uint16(kept);
    }
    EXPECT_EQ(frame_hash(), before);
}

}  // namespace

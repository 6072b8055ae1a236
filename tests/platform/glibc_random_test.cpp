// The browser build's rand() clone against glibc's own rand(), which the desktop game uses:
// the same seed must give the same game on both.
#include "platform/glibc_random.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

// Draws `draws` values from both generators after seeding both with seed; the index of
// the first difference, or -1.
long first_difference(unsigned int seed, long draws)
{
    std::srand(seed);
    shardfield::glibc_srand(seed);
    for (long i = 0; i < draws; ++i)
        if (std::rand() != shardfield::glibc_rand())
            return i;
    return -1;
}

TEST(GlibcRandom, MatchesGlibcAtTheEdgesOfTheSeedRange)
{
    // 0 stands for 1; seeds from 2^31 on are negative in glibc's 32-bit signed state word;
    // the seeding's Schrage steps change form at multiples of 127773.
    const unsigned int seeds[] = {0u,          1u,          2u,          127772u,    127773u,
                                  127774u,     16807u,      2147483646u, 2147483647u,
                                  2147483648u, 2147483649u, 4294967294u, 4294967295u};
    for (unsigned int seed : seeds)
        EXPECT_EQ(first_difference(seed, 100000), -1) << "seed " << seed;
}

TEST(GlibcRandom, MatchesGlibcOverManySeeds)
{
    // Seeds spread over the whole 32-bit range, as the wall clock gives them.
    uint32_t seed = 12345;
    for (int k = 0; k < 4096; ++k) {
        seed = seed * 2654435761u + 40503u;
        ASSERT_EQ(first_difference(seed, 1000), -1) << "seed " << seed;
    }
}

TEST(GlibcRandom, MatchesGlibcOverMillionsOfDraws)
{
    // Long runs: the state wraps round its 31 words many times.
    for (unsigned int seed : {7u, 1766000000u, 3000000001u})
        EXPECT_EQ(first_difference(seed, 3000000), -1) << "seed " << seed;
}

TEST(GlibcRandom, ReseedingStartsTheSequenceAfresh)
{
    shardfield::glibc_srand(99);
    const int first = shardfield::glibc_rand();
    for (int i = 0; i < 1000; ++i)
        shardfield::glibc_rand();
    shardfield::glibc_srand(99);
    EXPECT_EQ(shardfield::glibc_rand(), first);
}

}  // namespace

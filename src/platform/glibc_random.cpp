#include "platform/glibc_random.h"

#include <cstdint>

namespace shardfield {

namespace {

constexpr int degree = 31;     // words of state
constexpr int separation = 3;  // the front tap runs this far ahead of the rear one

int32_t state[degree];
int front = 0;  // indices into state: the two taps
int rear = 0;
bool seeded = false;

int32_t step()
{
    // Both words are summed as unsigned, so the sum wraps; the lowest bit is dropped.
    const uint32_t value = uint32_t(state[front]) + uint32_t(state[rear]);
    state[front] = int32_t(value);
    front = (front + 1) % degree;
    rear = (rear + 1) % degree;
    return int32_t(value >> 1);
}

}  // namespace

void glibc_srand(unsigned int seed)
{
    if (seed == 0)
        seed = 1;
    // glibc keeps the seed in a 32-bit signed word, so seeds of 2^31 and more start negative.
    int32_t word = int32_t(seed);
    state[0] = word;
    for (int i = 1; i < degree; ++i) {
        // 16807 * word mod (2^31 - 1) without overflow (Schrage), as glibc computes it.
        const int64_t hi = word / 127773;
        const int64_t lo = word % 127773;
        word = int32_t(16807 * lo - 2836 * hi);
        if (word < 0)
            word += 2147483647;
        state[i] = word;
    }
    front = separation;
    rear = 0;
    for (int i = 0; i < degree * 10; ++i)
        step();
    seeded = true;
}

void glibc_state(uint32_t (&words)[degree])
{
    if (!seeded)
        glibc_srand(1);
    for (int i = 0; i < degree; ++i)
        words[i] = uint32_t(state[(rear + i) % degree]);
}

int glibc_rand()
{
    if (!seeded)
        glibc_srand(1);
    return step();
}

}  // namespace shardfield

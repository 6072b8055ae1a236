// platform/glibc_random: glibc's rand()/srand() sequence, for C libraries whose rand()
// is another generator (the browser build's). glibc's default generator is the additive
// feedback one of TYPE_3: 31 words of state, taps 3 apart, seeded by a Lehmer generator
// and run 310 steps before the first value. On glibc the game keeps the C library's own
// rand(); the tests compare the two there.
#pragma once

#include <cstdint>

namespace shardfield {

void glibc_srand(unsigned int seed);
int glibc_rand();  // 0..RAND_MAX (2^31 - 1); before any glibc_srand, as after glibc_srand(1)
// The 31 words of the state, beginning at the rear tap (the order is the same whatever
// the position, so glibc's own state can be compared word for word).
void glibc_state(uint32_t (&words)[31]);

}  // namespace shardfield

#include "render/polar.h"

namespace render {

namespace {

// Cosine of the first quarter turn in 8-degree steps, scaled by 1024: entries 0..10 are
// floor(1024 * cos(8k degrees)); entry 11 stands for the quarter turn itself.
constexpr std::array<int, 12> trig = {1024, 1014, 984, 935, 868, 784, 685, 572, 448, 316, 177, 0};

constexpr int steps_per_turn = 45;  // 360 degrees >> 3

}  // namespace

int fast_cos(int step)
{
    int i = step % steps_per_turn;
    if (i < 0)
        i += steps_per_turn;  // negative steps reduce into 0..44 like positive ones
    if (i <= 11)
        return trig[i];
    if (i <= 22)
        return -trig[22 - i];
    if (i <= 33)
        return -trig[i - 22];
    return trig[45 - i];
}

int fast_sin(int step)
{
    int i = step % steps_per_turn;
    if (i < 0)
        i += steps_per_turn;
    return -fast_cos((i + 11) % steps_per_turn);
}

}  // namespace render

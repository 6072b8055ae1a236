// Placeholder until the game loop is merged in.
#include "bench_support.h"

namespace bench {

void register_play_benchmarks() {}

}  // namespace bench

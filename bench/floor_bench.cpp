// The floor every frame stands on: copying one whole 16-bit frame, and the background blit
// that opens every play frame.
#include "bench_support.h"

#include "render/target.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>

namespace bench {

namespace {

constexpr size_t frame_bytes = size_t(render::screen_width) * render::screen_height * 2;
static_assert(frame_bytes == 261120);

std::array<unsigned char, frame_bytes> frame_source{};
std::array<unsigned char, frame_bytes> frame_target{};

void memcpy_frame(benchmark::State &state)
{
    for (size_t i = 0; i < frame_bytes; ++i)
        frame_source[i] = static_cast<unsigned char>(i * 7);
    for (auto _ : state) {
        std::memcpy(frame_target.data(), frame_source.data(), frame_bytes);
        benchmark::DoNotOptimize(frame_target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame_bytes));
}

void background_blit(benchmark::State &state)
{
    for (auto _ : state) {
        SDL_BlitSurface(render::bkgd, nullptr, render::screen, nullptr);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame_bytes));
}

}  // namespace

void register_floor_benchmarks()
{
    benchmark::RegisterBenchmark("floor/memcpy_frame", memcpy_frame);
    benchmark::RegisterBenchmark("floor/background_blit", background_blit);
}

}  // namespace bench

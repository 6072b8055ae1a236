// The floor every frame stands on: copying one whole 16-bit frame, and the background blit
// that opens every play frame. The two frames of the copy lie half a page apart in their
// pages: how far apart two buffers lie (4 KiB aliasing) made the copy between two static
// arrays in one build run 40 % longer than in another.
#include "bench_support.h"

#include "render/target.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace bench {

namespace {

constexpr size_t frame_bytes = size_t(render::screen_width) * render::screen_height * 2;
static_assert(frame_bytes == 261120);
constexpr size_t page = 4096;
constexpr size_t frame_pages = (frame_bytes + page - 1) / page * page;

void memcpy_frame(benchmark::State &state)
{
    auto *memory = static_cast<unsigned char *>(std::aligned_alloc(page, 2 * frame_pages + page));
    if (!memory) {
        state.SkipWithError("no memory");
        return;
    }
    unsigned char *source = memory;
    unsigned char *target = memory + frame_pages + page / 2;
    for (size_t i = 0; i < frame_bytes; ++i)
        source[i] = static_cast<unsigned char>(i * 7);
    for (auto _ : state) {
        std::memcpy(target, source, frame_bytes);
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
    }
    std::free(memory);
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

// The floor every frame stands on: copying one whole 16-bit frame, the background blit
// that opens every play frame, and the game's own copy back of a whole frame, with the
// picture where the heap put it and with it 16 bytes below the screen modulo 4 KiB. The
// two frames of the memcpy lie half a page apart in their pages: how far apart two buffers
// lie (4 KiB aliasing) made the copy between two static arrays in one build run 40 %
// longer than in another.
#include "bench_support.h"

#include "render/restore.h"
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

void restore_whole(benchmark::State &state)
{
    for (auto _ : state) {
        render::forget_drawn_areas();  // every tile counts as drawn
        render::restore_background();
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(frame_bytes));
}

// The background's pixels moved to lie 16 bytes below the screen's modulo 4 KiB, the
// distance at which glibc's memcpy of a whole frame is slowest on AMD Zen 3. The restore
// reads its own copy of the picture, placed half a page from the screen, so this should
// take what restore_whole takes.
void restore_whole_16_below(benchmark::State &state)
{
    SDL_Surface *picture = render::bkgd;
    const SDL_Surface *s = render::screen;
    auto *memory = static_cast<unsigned char *>(std::aligned_alloc(page, frame_pages + page));
    if (!memory || !picture || picture->pitch != s->pitch || s->format->BytesPerPixel != 2) {
        std::free(memory);
        state.SkipWithError("no memory, or not a 16-bit frame of the screen's pitch");
        return;
    }
    const uintptr_t screen_offset = reinterpret_cast<uintptr_t>(s->pixels) % page;
    unsigned char *pixels = memory + (screen_offset + page - 16) % page;
    std::memcpy(pixels, picture->pixels, size_t(picture->pitch) * size_t(picture->h));
    const SDL_PixelFormat *f = picture->format;
    SDL_Surface *moved = SDL_CreateRGBSurfaceFrom(pixels, picture->w, picture->h, 16,
                                                  picture->pitch, f->Rmask, f->Gmask, f->Bmask,
                                                  f->Amask);
    if (!moved) {
        std::free(memory);
        state.SkipWithError("no surface");
        return;
    }
    render::set_background(moved);
    restore_whole(state);
    render::set_background(picture);
    SDL_FreeSurface(moved);
    std::free(memory);
}

}  // namespace

void register_floor_benchmarks()
{
    benchmark::RegisterBenchmark("floor/memcpy_frame", memcpy_frame);
    benchmark::RegisterBenchmark("floor/background_blit", background_blit);
    benchmark::RegisterBenchmark("floor/restore_whole", restore_whole);
    benchmark::RegisterBenchmark("floor/restore_whole_16_below", restore_whole_16_below);
}

}  // namespace bench

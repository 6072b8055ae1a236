#include "replay/proof.h"

#include "platform/platform.h"
#include "play/game.h"
#include "play/window.h"
#include "play/world.h"
#include "render/target.h"
#include "title/title.h"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace shardfield {

// The world's words are hashed as they lie in memory, least significant byte first, as on
// the desktop's x86 and in WebAssembly.
static_assert(std::endian::native == std::endian::little);

namespace {

// Odd 64-bit constants with well-mixed bits (those of xxHash64).
constexpr uint64_t prime1 = 0x9E3779B185EBCA87u;
constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr uint64_t prime3 = 0x165667B19E3779F9u;

uint64_t rotate(uint64_t value, int bits)
{
    return value << bits | value >> (64 - bits);
}

// Least significant byte first (the machine's own order, as asserted above).
uint64_t load64(const unsigned char *p)
{
    uint64_t value;
    std::memcpy(&value, p, sizeof value);
    return value;
}

// One step of a lane, one to one for each word: no two lanes before it give the same
// lane after it.
uint64_t mix_round(uint64_t lane, uint64_t word)
{
    return rotate((lane ^ word) * prime1, 29);
}

// Every bit of the result made to depend on every bit of h.
uint64_t avalanche(uint64_t h)
{
    h ^= h >> 33;
    h *= prime2;
    h ^= h >> 29;
    h *= prime3;
    h ^= h >> 32;
    return h;
}

}  // namespace

hasher::hasher() : lanes{}, pending{}, pending_size(0), length(0)
{
    for (int i = 0; i < hash_lanes; ++i)
        lanes[i] = prime2 * uint64_t(i + 1);
}

void hasher::add(const void *data, std::size_t size)
{
    const auto *p = static_cast<const unsigned char *>(data);
    length += size;
    if (pending_size > 0) {
        const std::size_t take = std::min(size, sizeof pending - pending_size);
        std::memcpy(pending + pending_size, p, take);
        pending_size += take;
        p += take;
        size -= take;
        if (pending_size < sizeof pending)
            return;
        for (int i = 0; i < hash_lanes; ++i)
            lanes[i] = mix_round(lanes[i], load64(pending + 8 * i));
        pending_size = 0;
    }
    uint64_t lane[hash_lanes];  // held in registers through the blocks
    std::memcpy(lane, lanes, sizeof lane);
    for (; size >= sizeof pending; p += sizeof pending, size -= sizeof pending)
        for (int i = 0; i < hash_lanes; ++i)
            lane[i] = mix_round(lane[i], load64(p + 8 * i));
    std::memcpy(lanes, lane, sizeof lane);
    std::memcpy(pending, p, size);
    pending_size = size;
}

void hasher::add_u32(uint32_t value)
{
    const unsigned char bytes[4] = {static_cast<unsigned char>(value),
                                    static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16),
                                    static_cast<unsigned char>(value >> 24)};
    add(bytes, sizeof bytes);
}

uint64_t hasher::finish() const
{
    uint64_t h = length * prime3;
    for (int i = 0; i < hash_lanes; ++i)
        h = mix_round(h, lanes[i]) * prime2;
    for (std::size_t at = 0; at < pending_size; ++at)
        h = mix_round(h, pending[at]) * prime2;
    return avalanche(h);
}

uint64_t frame_hash()
{
    SDL_Surface *s = render::screen;
    if (s == nullptr || s->format == nullptr)
        return 0;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0)
        return 0;
    hasher h;
    h.add_u32(uint32_t(s->w));
    h.add_u32(uint32_t(s->h));
    h.add_u32(s->format->BytesPerPixel);
    const std::size_t row = std::size_t(s->w) * s->format->BytesPerPixel;
    if (s->pixels != nullptr)
        for (int y = 0; y < s->h; ++y)
            h.add(static_cast<const Uint8 *>(s->pixels) + std::size_t(y) * s->pitch, row);
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    return h.finish();
}

uint64_t world_hash()
{
    using namespace play;
    // The values first, gathered so that the hasher takes them in one piece, as 32-bit
    // words; then the pools, whose records are such words without gaps (world.h).
    uint32_t words[12 + 11 + 4 * title::logo_length + 10 + generator_words + 1];
    std::size_t n = 0;
    const auto put = [&](int32_t value) { words[n++] = uint32_t(value); };
    for (int32_t value : {game_pending, lives, level, player_alive, player_die_timer, score, high,
                          x, y, xm, ym, angle})
        put(value);
    for (int32_t value : {frame_count, live_asteroids, done, quit, turn_left, turn_right, thrust,
                          force_respawn, paused, minimised, text_zoom})
        put(value);
    for (const title::letter_type &letter : title::letters)
        for (int value : {letter.x, letter.y, letter.vx, letter.vy})
            put(value);
    const title::outline_type &o = title::outline;
    for (int value : {title::letters_home, title::frame, o.cx, o.cy, o.dx, o.dy, o.rotation,
                      o.zoom, title::done, title::quit})
        put(value);
    uint32_t generator[generator_words];
    generator_state(generator);
    for (uint32_t word : generator)
        put(int32_t(word));
    // The message's text: what lies after its end in the buffer is no part of the game.
    const std::size_t message = strnlen(zoom_str, sizeof zoom_str);
    put(int32_t(message));

    hasher h;
    h.add(words, n * sizeof words[0]);
    h.add(zoom_str, message);
    h.add(bullets.data(), sizeof bullets);
    h.add(asteroids.data(), sizeof asteroids);
    h.add(bits.data(), sizeof bits);
    return h.finish();
}

uint8_t frame_check_byte(uint32_t frame, uint64_t world, uint64_t picture)
{
    return uint8_t(avalanche((world ^ rotate(picture, 32)) + uint64_t(frame) * prime1) & 0xff);
}

}  // namespace shardfield

/*
 * Boils the picture on the screen, or the state of the game and its title screen, down to a 64-bit
 * number. Both hash functions feed one hasher piece by piece: it gathers bytes into blocks of 32,
 * mixes them into four lanes, and folds lanes and leftovers together at the end. Only the bytes
 * and their order count, not how calls divide them, so adding, dropping or moving a value changes
 * the hashes.
 */
#include "shardfield/proof.h"

#include "play/game.h"
#include "play/window.h"
#include "play/world.h"
#include "render/target.h"
#include "shardfield/platform.h"
#include "shardfield/state_file.h"
#include "title/title.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace shardfield {

namespace {

// The primes of xxHash64, whose rounds these are (not its exact hash).
constexpr uint64_t prime1 = 0x9E3779B185EBCA87u;
constexpr uint64_t prime2 = 0xC2B2AE3D27D4EB4Fu;
constexpr uint64_t prime3 = 0x165667B19E3779F9u;
constexpr uint64_t prime4 = 0x85EBCA77C2B2AE63u;

// bits must be from 1 to 63: with 0 the right shift would be by 64, which is undefined.
uint64_t rotate(uint64_t value, int bits)
{
    return value << bits | value >> (64 - bits);
}

// Least significant byte first, on any machine.
uint64_t load64(const unsigned char *p)
{
    uint64_t value = 0;
    // Starts at the highest byte, so that p[0] ends up lowest: 01 02 and six zeros give 0x0201.
    for (int k = 7; k >= 0; --k)
        value = value << 8 | p[k];
    return value;
}

uint64_t mix_round(uint64_t lane, uint64_t word)
{
    return rotate(lane + word * prime2, 31) * prime1;
}

}  // namespace

hasher::hasher()
    : lanes{prime1 + prime2, prime2, 0, 0 - prime1}, pending{}, pending_size(0), length(0)
{
}

// Fewer than 32 bytes stay pending between calls. With 20 pending and 50 added, 12 complete the
// block, 32 are mixed straight from the data and 6 wait.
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
        // The block is still short and the data used up; going on would reset pending_size to 0
        // and lose the gathered bytes.
        if (pending_size < sizeof pending)
            return;
        for (int i = 0; i < 4; ++i)
            lanes[i] = mix_round(lanes[i], load64(pending + 8 * i));
        pending_size = 0;
    }
    // Four lanes side by side, so that the multiplications do not wait for each other.
    for (; size >= 32; p += 32, size -= 32)
        for (int i = 0; i < 4; ++i)
            lanes[i] = mix_round(lanes[i], load64(p + 8 * i));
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

// Changes no member, so more can be added afterwards.
uint64_t hasher::finish() const
{
    uint64_t h = rotate(lanes[0], 1) + rotate(lanes[1], 7) + rotate(lanes[2], 12) +
                 rotate(lanes[3], 18) + length;
    std::size_t at = 0;
    // 13 leftover bytes go in as one word of 8 and then 5 single bytes.
    for (; at + 8 <= pending_size; at += 8)
        h = rotate(h ^ mix_round(0, load64(pending + at)), 27) * prime1 + prime4;
    for (; at < pending_size; ++at)
        h = rotate(h ^ (pending[at] * prime3), 11) * prime1;
    h ^= h >> 33;
    h *= prime2;
    h ^= h >> 29;
    h *= prime3;
    h ^= h >> 32;
    return h;
}

// Gives 0 when there is no surface or it cannot be locked.
uint64_t frame_hash()
{
    SDL_Surface *s = render::screen;
    if (s == nullptr || s->format == nullptr)
        return 0;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) < 0)
        return 0;
    hasher h;
    // The shape goes in first, so that the same bytes laid out as 2 x 8 or 4 x 4 pixels hash
    // differently.
    h.add_u32(uint32_t(s->w));
    h.add_u32(uint32_t(s->h));
    h.add_u32(s->format->BytesPerPixel);
    const std::size_t row = std::size_t(s->w) * s->format->BytesPerPixel;
    // Row by row, since pitch may be larger than the row and the padding is no part of the
    // picture.
    if (s->pixels != nullptr)
        for (int y = 0; y < s->h; ++y)
            h.add(static_cast<const Uint8 *>(s->pixels) + std::size_t(y) * s->pitch, row);
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    return h.finish();
}

uint64_t world_hash()
{
    hasher h;
    std::array<unsigned char, state_file_size> image;
    state_file_bytes(image);
    h.add(image.data(), image.size());
    // The byte of the state file holds at most 255 of these.
    h.add_u32(uint32_t(play::level));
    h.add_u32(uint32_t(play::lives));

    // Games alike in all else would part at the next random draw.
    uint32_t generator[generator_words];
    generator_state(generator);
    for (uint32_t word : generator)
        h.add_u32(word);

    for (int32_t value : {play::frame_count, play::live_asteroids, play::done, play::quit,
                          play::turn_left, play::turn_right, play::thrust, play::force_respawn,
                          play::paused, play::minimised, play::text_zoom})
        h.add_u32(uint32_t(value));
    // The message's text: what lies after its end in the buffer is no part of the game.
    const std::size_t message = strnlen(play::zoom_str, sizeof play::zoom_str);
    // The length goes first, to mark where the text ends and the next values begin.
    h.add_u32(uint32_t(message));
    h.add(play::zoom_str, message);

    for (const title::letter_type &letter : title::letters)
        for (int value : {letter.x, letter.y, letter.vx, letter.vy})
            h.add_u32(uint32_t(value));
    const title::outline_type &o = title::outline;
    for (int value : {title::letters_home, title::frame, o.cx, o.cy, o.dx, o.dy, o.rotation,
                      o.zoom, title::done, title::quit})
        h.add_u32(uint32_t(value));
    return h.finish();
}

}  // namespace shardfield

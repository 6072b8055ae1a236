// render/digest: what the screen shows as render made it, in 64 bits: the ground it was
// drawn on (the background put back, black, or a copy of the screen put back) and every
// copy of a line drawn on it since, at its clipped ends with its colours, in order. The
// same drawing gives the same digest; drawing the same picture again over a copy put back
// (a pause shown again) gives it again. Kept only while keep_digest asks for it (a replay
// recorded or played checks it every frame); the walks of render/walk fold the lines in,
// the restores and render/screen_copy set the ground.
#pragma once

#include "render/walk.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace render {

// On: the digest starts afresh at 0 and follows the drawing from now on. Off: it is left
// alone (and costs the walks one test a list).
void keep_digest(bool on);
uint64_t picture_digest();

// The digest as it stands, to be put back with a copy of the screen (render/screen_copy):
// the drawing after it then goes on from exactly there.
struct digest_state {
    uint64_t sum = 0;
    uint64_t key = 0;
};
digest_state current_digest();
void put_digest_back(const digest_state &state);

namespace detail {

extern bool digest_kept;
// The digest's parts: the ground and the copies' mixed words added to it, and a key that
// moves on with each copy, so that each is mixed with its place in the order.
extern uint64_t digest_sum;
extern uint64_t digest_key;

// The grounds a restore lays.
constexpr uint64_t background_ground = 0x6261636b67726f75u;
constexpr uint64_t black_ground = 0x626c61636b000000u;

inline void digest_ground(uint64_t ground)
{
    if (digest_kept) {
        digest_sum = ground;
        digest_key = 0;
    }
}

// Folds n copies into the digest, in order. Clipped ends lie on the screen, below 512 in
// both directions, so a copy is two words: its four ends (the first end's x and y as
// they lie in the copy, the second's nine bits above each), and its two colours (the byte
// after each colour's three unused, and masked off). Each copy is mixed alone and added,
// with no step waiting for the one before: a few instructions a line.
inline void digest_copies(const copy_type *copies, int n)
{
    if (!digest_kept)
        return;
    static_assert(offsetof(copy_type, y1) == offsetof(copy_type, x1) + 4 &&
                  offsetof(copy_type, x2) == offsetof(copy_type, x1) + 8 &&
                  offsetof(copy_type, y2) == offsetof(copy_type, x1) + 12 &&
                  offsetof(copy_type, c2) == offsetof(copy_type, c1) + 4 && sizeof(color_type) == 4);
    // Odd multipliers with well-mixed bits (those of xxHash64): each is one to one, so a
    // copy that differs gives a term that differs.
    constexpr uint64_t step = 0x9E3779B185EBCA87u, ends_factor = 0xC2B2AE3D27D4EB4Fu,
                       colours_factor = 0x165667B19E3779F9u;
    constexpr uint64_t colour_bytes = 0x00ffffff00ffffffu;
    uint64_t sum = digest_sum, key = digest_key;
    for (int i = 0; i < n; ++i) {
        uint64_t first, second, colours;
        std::memcpy(&first, &copies[i].x1, 8);
        std::memcpy(&second, &copies[i].x2, 8);
        std::memcpy(&colours, &copies[i].c1, 8);
        const uint64_t ends = first | second << 9;
        key += step;
        sum += (ends ^ key) * ends_factor + ((colours & colour_bytes) ^ key) * colours_factor;
    }
    digest_sum = sum;
    digest_key = key;
}

}  // namespace detail

}  // namespace render

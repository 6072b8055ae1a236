// render/digest: the picture's digest, kept or not (see digest.h).
#include "render/digest.h"

namespace render {

namespace detail {

bool digest_kept = false;
uint64_t digest_sum = 0;
uint64_t digest_key = 0;

}  // namespace detail

void keep_digest(bool on)
{
    detail::digest_kept = on;
    detail::digest_sum = 0;
    detail::digest_key = 0;
}

uint64_t picture_digest()
{
    // The parts made one number, every bit of it depending on every bit of both.
    uint64_t h = detail::digest_sum ^ (detail::digest_key >> 7 | detail::digest_key << 57);
    h ^= h >> 33;
    h *= 0xC2B2AE3D27D4EB4Fu;
    h ^= h >> 29;
    h *= 0x165667B19E3779F9u;
    h ^= h >> 32;
    return h;
}

digest_state current_digest()
{
    return {detail::digest_sum, detail::digest_key};
}

void put_digest_back(const digest_state &state)
{
    if (detail::digest_kept) {
        detail::digest_sum = state.sum;
        detail::digest_key = state.key;
    }
}

}  // namespace render

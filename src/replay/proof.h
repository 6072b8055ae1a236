// replay/proof: what a replay's checks compare. A hash of the frame on the screen, and
// a hash of the world: everything the state file holds (at full width), the state rand()
// draws from and the loops' own values (the title's letters and outline, the game loop's
// flags and counters, the pause, the zooming message); and the byte that checks both
// with the picture's digest every frame. The same numbers for the same game on the desktop
// and in the browser. Reads the game; changes nothing in it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace shardfield {

// A 64-bit hash of bytes, fed in pieces: the same bytes give the same hash however they
// are cut up.
// Eight lanes side by side, so that the multiplications of a block do not wait for each
// other: 64 bytes a block.
constexpr int hash_lanes = 8;

struct hasher {
    uint64_t lanes[hash_lanes];
    unsigned char pending[8 * hash_lanes];  // bytes waiting for a whole block
    std::size_t pending_size;
    uint64_t length;  // bytes fed in all

    hasher();
    void add(const void *data, std::size_t size);
    void add_u32(uint32_t value);  // least significant byte first
    uint64_t finish() const;
};

// The pixels of render::screen, row by row as they lie in memory (16-bit values, least
// significant byte first), with its size; 0 without a screen.
uint64_t frame_hash();
uint64_t world_hash();

// The check every frame's end carries: one byte of a mix of the frame's number, the world's
// hash and the picture's digest (render/digest), so that a world or a picture that differs
// keeps the same byte one time in 256 in a frame, and a difference that lasts (a paused
// game's picture) has a fresh chance to show in each frame it lasts.
uint8_t frame_check_byte(uint32_t frame, uint64_t world, uint64_t picture);

}  // namespace shardfield

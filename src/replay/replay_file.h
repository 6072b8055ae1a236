// replay/replay_file: the replay file's format (docs/replay.md): the header, the events
// that reached the game frame by frame, the checks and the end, little-endian. Turns them
// into bytes and back and finds everything wrong with a file before it is played; reads
// and writes no game state and opens no display. Used by replay/replay and the fuzz
// target.
#pragma once

#include "saved/state_file.h"

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace shardfield {

// The game's version: in the version line (--version) and in the header of every replay
// it records, so that a replay of another version is known as one.
constexpr const char *game_version = "1.1.0 (2002.04.20)";

constexpr char replay_magic[8] = {'S', 'F', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr uint16_t replay_format = 3;                  // the one format this game reads
constexpr std::size_t max_replay_size = 16u << 20;    // bytes; some 40 hours of play
constexpr std::size_t max_game_version_size = 64;     // bytes of the game's version text
constexpr uint32_t full_check_every = 250;            // frames between checks of the frame

// The record kinds: an event, the end of a frame, or the end of the replay.
enum replay_kind : uint8_t {
    kind_frame_end = 0x00,       // check byte (proof's frame_check_byte)
    kind_quit = 0x01,            // -
    kind_active = 0x02,          // gain, state
    kind_expose = 0x03,          // -
    kind_key_down = 0x04,        // symbol (u16), modifiers (u16)
    kind_key_up = 0x05,          // symbol (u16), modifiers (u16)
    kind_mouse_down = 0x06,      // button, x (u16), y (u16)
    kind_mouse_up = 0x07,        // button, x (u16), y (u16)
    kind_joy_axis = 0x08,        // joystick, axis, value (s16)
    kind_joy_down = 0x09,        // joystick, button
    kind_joy_up = 0x0a,          // joystick, button
    kind_frame_end_full = 0x0f,  // frame hash (u64), world hash (u64), picture digest (u64)
    kind_end = 0xff,             // how it ended, frames (u32), flags, the three of a full check
};

constexpr std::size_t max_record_size = 31;  // the end record; every other is shorter

// What the proof compares (replay/proof): the frame's pixels, the world, and the
// picture's digest (how it was drawn), each in 64 bits.
struct replay_check {
    uint64_t frame_hash = 0;
    uint64_t world_hash = 0;
    uint64_t picture_digest = 0;
};

// How a recording ended.
enum class replay_ending : uint8_t {
    program_ended = 1,  // with the program: the playback's game must end there too
    cut = 2,            // while the game went on (a copy taken mid-game, or the size limit)
};

struct replay_end {
    replay_ending ending = replay_ending::program_ended;
    uint32_t frames = 0;          // frames recorded
    bool has_frame_hash = false;  // false when no frame could be looked at
    replay_check check;
};

// The state file as the recording began. A read of it takes at most two lines of 255
// characters, then the body and one byte more (which tells a file that goes on past its
// end): those bytes, or fewer, are what the game made of it.
constexpr std::size_t max_saved_state = 2 * 255 + (state_file_size - 33) + 1;
enum class saved_state_kind : uint8_t {
    none = 0,        // no state file (nothing loaded)
    bytes = 1,       // its first bytes
    unreadable = 2,  // a file that could not be read (nothing loaded)
};
struct saved_state {
    saved_state_kind kind = saved_state_kind::none;
    std::vector<unsigned char> bytes;  // kind bytes: 0..max_saved_state of them
};

struct replay_header {
    std::string game_version;  // the version of the game that recorded it
    uint32_t seed = 0;         // what srand was given
    saved_state state;         // the state the run began with
};

// One record read back.
struct replay_record {
    replay_kind kind = kind_frame_end;
    SDL_Event event{};    // an event's kinds, as the game's SDL delivers it
    uint8_t check = 0;    // kind_frame_end: the frame's check byte
    replay_check full;    // kind_frame_end_full
    replay_end end;       // kind_end
};

// Bytes out. Each returns the bytes it put at out, which must have max_record_size; an
// event of a kind the game ignores gives 0 (it is not recorded).
void encode_header(const replay_header &header, std::vector<unsigned char> &out);
std::size_t encode_event(const SDL_Event &event, unsigned char *out);
std::size_t encode_frame_end(uint8_t check, unsigned char *out);
std::size_t encode_full_frame_end(const replay_check &check, unsigned char *out);
std::size_t encode_end(const replay_end &end, unsigned char *out);

// Bytes in, from memory. Each read takes one piece at `at` and moves it on; on a fault it
// returns false with the reason in `error`, worded to follow "FILE: ".
bool decode_header(const unsigned char *data, std::size_t size, std::size_t &at,
                   replay_header &header, std::string &error);
bool decode_record(const unsigned char *data, std::size_t size, std::size_t &at,
                   uint32_t frame, replay_record &record, std::string &error);

// A replay in memory as check_replay found it.
struct replay_contents {
    replay_header header;
    std::size_t body_at = 0;  // where the first frame's records begin
    replay_end end;           // its end record
};

// A whole replay in memory, checked from end to end: everything decodes, the end record
// counts the frames there are and nothing follows it.
bool check_replay(const unsigned char *data, std::size_t size, replay_contents &contents,
                  std::string &error);

// Reads and checks the replay at path: refused by its size when it is plainly too large,
// and by its first bytes when it is no replay, before the rest is read. Only a plain file
// is read (anything else is refused before it is opened, and never waited at). On a
// fault, returns false with "FILE: what is wrong" in error.
bool load_replay(const std::string &path, std::vector<unsigned char> &data,
                 replay_contents &contents, std::string &error);

}  // namespace shardfield

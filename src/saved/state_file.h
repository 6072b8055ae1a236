// saved/state_file: the saved-game file "$HOME/.shardfield-state". Copies the world
// (play/world.h) to and from disk field by field, little-endian; load_state and save_state
// are called once each by main. Reads and writes only the saved globals of play/world.h.
#pragma once

#include <cstdint>
#include <string>

namespace shardfield {

constexpr const char *state_header = "Shardfield State File\n";
constexpr const char *state_version = "2001.12.01";  // also printed by --version
constexpr int state_file_size = 2766;                // bytes, header lines included

extern std::string state_path;  // built by load_state; empty when there is no home directory

// What save_state may write, settled by load_state.
enum class save_rule {
    whole,            // this copy's saved game: the whole state, the larger high score kept
    high_score_only,  // another copy holds the saved game: only a higher high score goes in
    nothing,          // the file could not be read at start: it is left as it is
};
extern save_rule state_save_rule;

// Sets score, high and game_pending to 0, finds the file, claims it for this copy
// (platform.h) and reads it; a game that fails saved_game_is_sound(), or whose body is not
// exactly its full length, is dropped with a warning (a score or the high score is kept
// when all four of its bytes were there). A file that is there but cannot be read is
// reported and left alone: this run then saves nothing.
void load_state();
// Reads the file again, then writes what state_save_rule allows beside the old one under
// a fresh name and renames it into place, so that a failed save (reported with perror,
// naming the file the failing call was about, and a warning that nothing was saved)
// leaves the previous file as it was. The high score written is never below the file's.
// A file holding another game than the one this copy loaded (or last saved) there has
// been saved by another copy the lock did not keep out: that game is kept, with a
// warning, and from then on this copy saves only a higher high score. Level and lives
// above 255 are saved as 255, so that a long game loads again. Does nothing without a
// path.
void save_state();

// What a save may do when the disk is too full for it (ENOSPC, EDQUOT): free what it can
// and return true, and the save is tried once more. Null (the default) for nothing.
void set_room_for_saves(bool (*make_room)());

// The lock file beside the state file, "<state_file>.lock" (platform/file_lock). Its byte
// 0 is held for the whole run by the copy whose saved game it is (claim_saved_game), byte
// 1 by any copy for the moment of its save.
std::string state_lock_path(const std::string &state_file);

// "<home>/.shardfield-state", the home being HOME or, when that is unset or empty, the
// password entry's; "" when neither exists.
std::string home_state_path();

// What read_state_file found.
enum class state_read {
    nothing,       // no regular file there, or one of another version
    unreadable,    // a file that is there but could not be opened or read
    whole,         // the version matched and the body was exactly its full length
    wrong_length,  // the version matched, but the body was cut short or went on past its end
};

// The raw reader: fills the saved globals from the file at path exactly as its bytes say,
// with no range check. Of a body cut short, each one-byte field past the end reads as -1
// and each four-byte field not wholly in the file keeps its value; load_state drops such
// a game as damaged. Only a regular file is read: anything else (a folder, a device, a
// FIFO, which is never waited at) counts as no file. Of an unreadable file, error gets
// the reason (an errno).
state_read read_state_file(const std::string &path, int *error = nullptr);

// Limits of what a game can reach. Speeds have none: play has no top speed, and it adds and
// scales speeds in 64 bits and saturates them, so every 32-bit speed is one a game of
// unbroken thrust could reach and play handles.
constexpr int32_t max_score = INT32_MAX;  // add_score stops there
constexpr int32_t max_level = 1000000;    // level + 1 must not overflow
constexpr int32_t max_lives = 1000;       // the overlay draws one icon per life

// True when the world holds only values the game itself can reach, so that continuing it
// cannot index outside a table or pool, divide by zero or overflow. The ship, lives, level
// and score count only while a game is pending (a new game sets them afresh); the pools
// always count, since a new level moves every bullet once more.
bool saved_game_is_sound();

// Forgets the saved game: nothing pending, pools and ship cleared; score and high are kept.
void drop_saved_game();

}  // namespace shardfield
